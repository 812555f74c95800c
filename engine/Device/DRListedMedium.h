// Whether a listed device's node still holds the medium it was listed with.
// A device number or an image's path is handed on to whatever is attached or
// put there next, and a descriptor held since the listing still reads the
// old medium: only a fresh look at the node tells another one.
#pragma once

namespace NORV {

class IDRDevice;

// False when its node now holds another medium (another image file at the
// path, another disk at the device number) or nothing, or when the listing
// described it while it did not answer (what it holds was not read); true
// when it holds the listed one, or when the listing recorded nothing to tell
// media apart by. A node that did not answer the look (a loop device that
// could not name its file in time, an image on a mount that hangs) notes the
// disk as NoteListedUnanswered does: it is told as silent, not as gone.
bool IsListedMediumThere(IDRDevice* device);

// Whether the listing described the disk while it did not answer.
bool WasListedUnanswered(IDRDevice* device);

// Records, and logs once, that the disk did not answer since it was listed:
// what the listing said of it is taken as said of a disk that did not answer.
void NoteListedUnanswered(IDRDevice* device);

// For a start refused because it could not open the disk as the one listed:
// notes the disk as above when it did not answer a look at what its node
// holds (a loop device still bound to a file that could not name it in
// time, as when the mount it lies on hangs, or an image whose mount hangs).
// A disk that went or was replaced is no such disk.
void NoteListedUnansweredIfSilent(IDRDevice* device);

}  // namespace NORV
