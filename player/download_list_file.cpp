/*
 * Converts the download list to XML text and back, and saves, loads or deletes the list's file.
 * One table pairs each element name with a DownloadItem member, in file order. Writing walks that
 * table to emit ten child elements per Track. Reading looks element names up in the same table.
 * SaveDownloadItems builds the text with DownloadListText and replaces the file whole;
 * LoadDownloadItems reads the file and hands its bytes to ReadDownloadItems.
 */
#include "download_list_file.h"

#include <windows.h>

#include <tinyxml.h>

#include <utility>

#include "local_helpers.h"
#include "win_files.h"
#include "xml_text.h"

namespace VelaUI {

namespace {

// The member pointer lets one loop serve every field, both for writing and for reading.
struct ItemField {
    const char* name;
    std::wstring DownloadItem::*field;
};

// In the order of the file.
const ItemField kItemFields[] = {
    {"TrackID", &DownloadItem::TrackID},   {"TrackName", &DownloadItem::TrackName},
    {"ArtistName", &DownloadItem::ArtistName}, {"Status", &DownloadItem::Status},
    {"Progress", &DownloadItem::Progress}, {"FileSize", &DownloadItem::FileSize},
    {"Speed", &DownloadItem::Speed},       {"FilePath", &DownloadItem::FilePath},
    {"FileName", &DownloadItem::FileName}, {"FileURL", &DownloadItem::FileURL},
};

TiXmlElement* FieldElement(const char* name, const std::wstring& value) {
    std::string bytes;
    // The text is stored in the player's three-byte form, which ReadDownloadItems turns back with
    // Utf8Fixed3ToWide.
    WideToUtf8Fixed3(bytes, value);
    TiXmlElement* element = new TiXmlElement(name);
    element->LinkEndChild(new TiXmlText(bytes));
    return element;
}

// Linear search of the table. Null for a name it does not hold, so unknown elements are skipped.
std::wstring* ItemFieldByName(DownloadItem& item, const std::string& name) {
    for (const ItemField& f : kItemFields) {
        if (name == f.name) return &(item.*f.field);
    }
    return nullptr;
}

bool FileExists(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    // A directory at path counts as no file.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::string DownloadListText(const std::vector<DownloadItem>& items) {
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", ""));
    for (const DownloadItem& item : items) {
        TiXmlElement* track = new TiXmlElement("Track");
        for (const ItemField& f : kItemFields) {
            // Read back, every item waits for the user to start it again.
            const std::wstring& value = f.field == &DownloadItem::Status ? DownloadStatus::Waiting : item.*f.field;
            track->LinkEndChild(FieldElement(f.name, value));
        }
        document.LinkEndChild(track);
    }
    return PrintXmlDocument(document);
}

bool SaveDownloadItems(const std::wstring& path, const std::vector<DownloadItem>& items) {
    // A failed delete still succeeds when nothing is left at path.
    if (items.empty()) return ::DeleteFileW(path.c_str()) || !FileExists(path);
    std::string text;
    try {
        text = DownloadListText(items);
    } catch (const std::exception&) {
        return false;
    }
    return ReplaceWholeFile(path, text);
}

bool ReadDownloadItems(std::string bytes, std::vector<DownloadItem>& items) {
    items.clear();
    TiXmlDocument document;
    std::vector<const TiXmlElement*> tracks;
    const bool whole = ParseXmlList(document, std::move(bytes), "Track", tracks);
    for (const TiXmlElement* track : tracks) {
        DownloadItem item;
        // Children before the first TrackID are skipped. From there on each sibling is matched by
        // name, and a repeated name overwrites the earlier value.
        for (const TiXmlElement* e = track->FirstChildElement("TrackID"); e != nullptr; e = e->NextSiblingElement()) {
            const char* text = e->GetText();
            std::wstring* field = ItemFieldByName(item, e->ValueStr());
            if (text != nullptr && field != nullptr) Utf8Fixed3ToWide(*field, text);
        }
        items.push_back(item);
    }
    // A well-formed list with no Track is also false, with items empty.
    return whole && !tracks.empty();
}

bool LoadDownloadItems(const std::wstring& path, std::vector<DownloadItem>& items) {
    items.clear();
    // No file yet means an empty list, not a failure.
    if (!FileExists(path)) return true;
    std::string bytes;
    return ReadXmlFile(path, bytes) && ReadDownloadItems(std::move(bytes), items);
}

}  // namespace VelaUI
