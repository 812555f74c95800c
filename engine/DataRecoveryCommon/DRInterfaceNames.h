// The names engine objects answer in GetInterface: the interface's name
// followed by the word Interface, compared exactly.
#pragma once

namespace NORV {

// Each constant is a zero-terminated array named k plus the interface name, holding that same
// name. Because the arrays are inline constexpr, every translation unit that includes this header
// shares one definition, so each array also has one address across the program.
inline constexpr char kIDRUnknownInterface[] = "IDRUnknownInterface";
inline constexpr char kIDRReferenceInterface[] = "IDRReferenceInterface";
inline constexpr char kIDRTaskCtrlInterface[] = "IDRTaskCtrlInterface";
inline constexpr char kIDRInformationInterface[] = "IDRInformationInterface";
inline constexpr char kIDRDeviceInterface[] = "IDRDeviceInterface";
inline constexpr char kIDRDeviceManagerInterface[] = "IDRDeviceManagerInterface";
// The real file handle's name is a string of its own and not an extension of this one. Under the
// exact comparison GetInterface makes, asking for one never matches an object that answers only
// the other.
inline constexpr char kIDRFileHandleInterface[] = "IDRFileHandleInterface";
inline constexpr char kIDRRealFileHandleInterface[] = "IDRRealFileHandleInterface";
inline constexpr char kIDRFileStreamInterface[] = "IDRFileStreamInterface";
inline constexpr char kIDRStreamDamageInterface[] = "IDRStreamDamageInterface";
inline constexpr char kIDRShareMemoryInterface[] = "IDRShareMemoryInterface";
inline constexpr char kIDRDataManagerInterface[] = "IDRDataManagerInterface";
// A manager's name differs from the name of the interface it manages only by Mgr. A misspelt or
// re-cased name here or at a call site matches nothing, because no case folding or prefix match
// takes place.
inline constexpr char kIDRFileSystemInterface[] = "IDRFileSystemInterface";
inline constexpr char kIDRFileSystemMgrInterface[] = "IDRFileSystemMgrInterface";
inline constexpr char kIDRFileInfoInterface[] = "IDRFileInfoInterface";
inline constexpr char kIDRFileParserInterface[] = "IDRFileParserInterface";
inline constexpr char kIDRFileParserMgrInterface[] = "IDRFileParserMgrInterface";
inline constexpr char kIDRFileTypeMgrInterface[] = "IDRFileTypeMgrInterface";
inline constexpr char kIDRFileNodeInterface[] = "IDRFileNodeInterface";
inline constexpr char kIDRFileNodeListInterface[] = "IDRFileNodeListInterface";
inline constexpr char kIDRFileSystemDrvInterface[] = "IDRFileSystemDrvInterface";
inline constexpr char kIDRFileSystemDrvMgrInterface[] = "IDRFileSystemDrvMgrInterface";
inline constexpr char kIDRScannerInterface[] = "IDRScannerInterface";
inline constexpr char kIDRScannerMgrInterface[] = "IDRScannerMgrInterface";
inline constexpr char kIDRProductAdapterInterface[] = "IDRProductAdapterInterface";
// When an interface is added, its constant follows the same pattern. The text must equal the
// constant's name without the leading k, since callers and GetInterface must spell it identically
// for a lookup to succeed.
inline constexpr char kIDRApfsContainerInterface[] = "IDRApfsContainerInterface";
inline constexpr char kIDRApfsCheckPointInterface[] = "IDRApfsCheckPointInterface";
inline constexpr char kIDRApfsSpaceManagerInterface[] = "IDRApfsSpaceManagerInterface";
inline constexpr char kIDRApfsBTreeInterface[] = "IDRApfsBTreeInterface";
inline constexpr char kIDRApfsBTreeNodeInterface[] = "IDRApfsBTreeNodeInterface";

}  // namespace NORV
