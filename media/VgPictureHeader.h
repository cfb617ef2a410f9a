#pragma once
// Picture sizes read from a file's own header, without the image library:
// the size is asked for every page of a flip book, and the library's own
// readers either decode more than the header or lose memory on the way.
// Each reader works on an open regular file through pread, so it neither
// moves nor needs a file position.
#include <cstdint>
#include <string>

enum class VgHeaderSize {
  NotThisFormat,  // the bytes are not of this format
  Refused,        // of this format, but the full reader would refuse it
  Read,
};

// PBM, PGM and PPM (P1 to P6), refused as the full reader refuses them: a
// side of 0 or one that is no number, a maximum sample value of 0, a header
// cut short, or fewer samples than the size needs (counted as the full
// reader counts them: see countTextSamples). The full reader may refuse a
// picture whose size this gives (a plain picture whose last sample ends the
// file, a header blank it does not take as one); never the other way. why
// receives the reason of a refusal.
VgHeaderSize VgReadPnmSize(int fd, uint64_t fileSize, uint64_t& width, uint64_t& height, std::string* why);

// PNG: the size in the IHDR chunk that must come first; a zero side is
// refused.
VgHeaderSize VgReadPngSize(int fd, uint64_t& width, uint64_t& height);

// GIF: the size of the first image (its descriptor, after the colour table
// and the extensions before it), the one the full reader sizes first. Not
// this format when the bytes end before that descriptor: the full reader
// judges such a file.
VgHeaderSize VgReadGifSize(int fd, uint64_t fileSize, uint64_t& width, uint64_t& height);
