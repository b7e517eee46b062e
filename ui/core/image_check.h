// A look at the structure of an image file before it is decoded: the files that would make the
// decoder work with state the file never set, reserve memory the file cannot fill, or go over
// the image far more often than real files do, are refused. Skin files can be replaced or
// damaged; such a file then shows nothing, like any other that cannot be decoded.
#pragma once

#include <cstddef>

namespace UIToolkit {

// False for
// - a JPEG with a scan before any frame header, or a scan that decodes with a Huffman table no
//   table definition before it set up (both tables of a sequential scan; the DC table of a first
//   progressive DC scan; the AC table of a progressive AC scan), or with a segment cut off by the
//   end of the file;
// - a JPEG that codes a component in more scans than real files do: more than one in a
//   sequential frame, more than 16 in a progressive one (each scan costs the decoder a pass over
//   all blocks of its components, even one without data);
// - a JPEG with a Huffman table of more than 256 symbols;
// - a PNG with a chunk that claims more data than the file holds after its header, or whose image
//   data chunks are too short to inflate to the image its header describes (PngImageDataSize);
// - a BMP whose rows of uncompressed pixels are not all in the file (the last row's padding may
//   be missing);
// - a GIF whose first frame is larger than its LZW data can cover.
// True for everything else, which the decoder judges on its own.
bool ImageStructureIsSound(const unsigned char* data, size_t size);

// The bytes a PNG's image data inflates to, as its header describes the image: every row's
// samples packed at the file's bit depth after a filter byte, summed over the seven passes of an
// interlaced image. A sound file's data inflates to exactly this; more is not part of the image.
// 0 when the file is not a PNG or has no readable header.
size_t PngImageDataSize(const unsigned char* data, size_t size);

// False for a PNG whose image data does not inflate to exactly PngImageDataSize bytes (more, less,
// or not a whole deflate stream); true for other files and for PNGs without a readable header.
// It inflates the data once, so it is for images whose size has been found acceptable.
bool PngImageDataInflatesExactly(const unsigned char* data, size_t size);

}  // namespace UIToolkit
