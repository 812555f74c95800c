// File-type pictures. An image is an opaque platform image (here a heap
// QImage) that only TvrReleaseCGImageRef gives back.
#pragma once

// The picture of files with the extension (no dot), or null when there is
// none or no graphical application runs.
extern "C" void* TVRGetCGImageRefFromFileType(const char* extension);
// Releases an image the function above returned; nothing for null.
extern "C" void TvrReleaseCGImageRef(void* image);
