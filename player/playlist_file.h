// The playlist files of the per-user data folder ("PLDefault", "PLILike"): an XML document with
// one top-level "Track" element per track (no root element), each holding the track's fourteen
// texts in the player's three-byte text form and its two flags.
#pragma once

#include <string>
#include <vector>

#include "track_info.h"

namespace VelaUI {

// The text of the file for these tracks.
std::string PlayListFileText(const std::vector<TrackInfo>& tracks);

// Reads the tracks of a playlist file's text into tracks (emptied first). Every top-level "Track"
// element is a track; within it the elements from its first "TrackID" on set the fields of their
// names. False when the text was not read in full: it is not well-formed XML, holds no track, or
// holds anything but a declaration and the tracks at its top level (ParseXmlList); tracks then
// holds the tracks read in full before the fault.
bool ReadPlayListText(std::string bytes, std::vector<TrackInfo>& tracks);

}  // namespace VelaUI
