#pragma once

#include <xapian.h>

namespace zarvic::core {

// How the search index is laid out: shared by its writer and its reader.
namespace SearchSchema {
// Values of each passage.
enum Slot : Xapian::valueno
{
    slotKey = 0,   // the item's key: "d<id>" for a document, "s<course id>/<step>" for a step
    slotKind = 1,  // "d" or "s"
    slotId = 2,    // the document or course id
    slotStep = 3,  // the step number, or "0"
    slotPage = 4,  // the passage's page, or "0"
    slotTitle = 5, // the item's title
    slotPath = 6   // the item's folder path
};
// The boolean term that names an item's passages: this prefix + the key.
inline const char* const kKeyPrefix = "Q";
inline const char* const kLanguage = "russian";
} // namespace SearchSchema

} // namespace zarvic::core
