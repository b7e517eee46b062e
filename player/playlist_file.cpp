/*
 * Turns a list of tracks into the playlist file's XML text and back. Both directions go through
 * the same two tables, the text fields and then the two flags, so writer and reader agree on
 * element names. Writing gives each track a "Track" element with one child per table entry.
 * Reading takes the top-level "Track" elements that ParseXmlList returns and maps each child back
 * to a field by its name.
 */
#include "playlist_file.h"

#include <tinyxml.h>

#include <cstring>
#include <utility>

#include "local_helpers.h"
#include "xml_text.h"

namespace VelaUI {

namespace {

// The text fields of a track in the order of the file's elements; the two flags follow them.
struct TrackField {
    const char* element;
    std::wstring TrackInfo::*field;
};

// The order here is the order of the written child elements. TrackID must stay first: ReadTrack
// starts at the first "TrackID" child, so any field written before it would never be read back.
const TrackField kTrackFields[] = {
    {"TrackID", &TrackInfo::TrackID},
    {"TrackName", &TrackInfo::TrackName},
    {"TrackUrl", &TrackInfo::TrackUrl},
    {"ArtistNameList", &TrackInfo::ArtistNameList},
    {"ArtistIDList", &TrackInfo::ArtistIDList},
    {"AlbumName", &TrackInfo::AlbumName},
    {"Time_Play", &TrackInfo::Time_Play},
    {"Time_Collection", &TrackInfo::Time_Collection},
    {"FileSize", &TrackInfo::FileSize},
    {"Middleimage", &TrackInfo::Middleimage},
    {"AlbumID", &TrackInfo::AlbumID},
    {"FilePath", &TrackInfo::FilePath},
    {"FileName", &TrackInfo::FileName},
    {"FileURL", &TrackInfo::FileURL},
};

struct TrackFlag {
    const char* element;
    bool TrackInfo::*flag;
};

const TrackFlag kTrackFlags[] = {
    {"IsDownloading", &TrackInfo::IsDownloading},
    {"IsLocalFile", &TrackInfo::IsLocalFile},
};

void AppendTextElement(TiXmlElement* parent, const char* name, const std::string& text) {
    auto* element = new TiXmlElement(name);
    element->LinkEndChild(new TiXmlText(text.c_str()));
    parent->LinkEndChild(element);
}

// Looks the element's name up among the text fields first, then among the flags. An unknown name
// changes nothing. A flag is false only for the exact text "false": "0" or "no" read as true.
void SetTrackField(TrackInfo& track, const char* name, const char* text) {
    for (const TrackField& f : kTrackFields) {
        if (std::strcmp(name, f.element) == 0) {
            Utf8Fixed3ToWide(track.*f.field, text);
            return;
        }
    }
    for (const TrackFlag& f : kTrackFlags) {
        if (std::strcmp(name, f.element) == 0) {
            track.*f.flag = std::strcmp(text, "false") != 0;
            return;
        }
    }
}

// A child with no text is skipped, so that field keeps TrackInfo's default. Children are taken in
// file order, so a name that appears twice ends up with the later value.
TrackInfo ReadTrack(const TiXmlElement* element) {
    TrackInfo track;
    for (const TiXmlElement* child = element->FirstChildElement("TrackID"); child != nullptr;
         child = child->NextSiblingElement()) {
        if (child->GetText() != nullptr) SetTrackField(track, child->Value(), child->GetText());
    }
    return track;
}

}  // namespace

// tinyxml's LinkEndChild gives the new nodes to the document, which frees them. A flag becomes
// "true" or "false", the two texts that SetTrackField tells apart.
std::string PlayListFileText(const std::vector<TrackInfo>& tracks) {
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", ""));
    for (const TrackInfo& track : tracks) {
        auto* element = new TiXmlElement("Track");
        for (const TrackField& f : kTrackFields) {
            std::string encoded;
            WideToUtf8Fixed3(encoded, track.*f.field);
            AppendTextElement(element, f.element, encoded);
        }
        for (const TrackFlag& f : kTrackFlags) AppendTextElement(element, f.element, track.*f.flag ? "true" : "false");
        document.LinkEndChild(element);
    }
    return PrintXmlDocument(document);
}

// bytes is taken by value so it can be moved into the parser. A well-formed file that holds no
// "Track" element still returns false, with tracks empty.
bool ReadPlayListText(std::string bytes, std::vector<TrackInfo>& tracks) {
    tracks.clear();
    TiXmlDocument document;
    std::vector<const TiXmlElement*> elements;
    const bool whole = ParseXmlList(document, std::move(bytes), "Track", elements);
    for (const TiXmlElement* element : elements) tracks.push_back(ReadTrack(element));
    return whole && !elements.empty();
}

}  // namespace VelaUI
