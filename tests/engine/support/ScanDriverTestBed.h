// What scan-driver tests share: a driver over an adapter whose device
// manager lists exactly the given image files as disks (offered through
// TOLVAREC_DISK_IMAGES, the machine's own disks left out), and a wait for the
// task state the pages poll.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"

// A driver whose drives are the images, in the order given.
std::unique_ptr<CDataRecoveryScanDriver> MakeImageDriver(const CTestFolder& folder,
                                                         const std::vector<std::string>& images);
// One whose every disk catalog offers the images offered() names as the
// catalog is made: images coming and going between a listing and what
// follows it, as disks do.
std::unique_ptr<CDataRecoveryScanDriver> MakeChangingImageDriver(const CTestFolder& folder,
                                                                 std::function<std::vector<std::string>()> offered);
// One over the machine's own disks and loop devices, the images after them.
std::unique_ptr<CDataRecoveryScanDriver> MakeMachineImageDriver(const std::vector<std::string>& images);

// Polls every 10 ms, as the pages do on their timer, for at most a minute.
bool PollUntil(const std::function<bool()>& reached);

// Waits until the task of a kind no longer reads as running (state 0); false after a minute.
bool WaitForTaskEnd(IDataRecoveryScanDriver& driver, E_THREAD_TYPE kind);
