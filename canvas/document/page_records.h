#pragma once

#include "canvas/document/page.h"
#include "records/record_batch.h"

#include <array>
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

// The readers and writers between the record files and a Page: plain
// functions on the records' lines and bytes.
namespace qv {

// One record of a page as the reader took it, in file order, so that a view
// can make its widgets in the same order.
struct ReadRecord {
    // Unreadable: an ordering picture record that could not be made into an
    // element (a number field that is not a number), kept as a surplus
    // record; the operator is to be told.
    enum class Took { Background, Element, Surplus, Unreadable };
    Took took;
    std::string line;
    SlotKind row = SlotKind::Picture;  // an element's row
    size_t index = 0;                  // an element's index in its row
    std::string fileName;              // a background's or unreadable picture's name
};

// What a reader made of the records of one page.
struct PageRead {
    Page page;
    // Every record of the page in file order: backgrounds (the last one is
    // the page's), elements and surplus records.
    std::vector<ReadRecord> records;
    // The failure that stopped the read, with the record it met: a home
    // picture's or an ordering table's geometry that is not a number. The
    // page holds what was read before it.
    std::exception_ptr failure;
    std::string failedLine;
};

// Reads the page at `at` from the lines of its record file, in file order:
// the last background record, then every picture and table of the page while
// its row has room (`room`, the free slots of each row), the rest kept as
// surplus records. The background records are source records too, so that
// one the prefixes do not reach is not left beside the one a save writes.
PageRead ReadPage(const std::vector<std::string>& lines, const Location& at,
                  std::array<size_t, 2> room = {Page::kSlotCount, Page::kSlotCount});

// Takes element `index` of the row out of the page and keeps its record line
// as a surplus record (in file order among them): for a record the canvas
// cannot make into an element after all.
void KeepAsRecord(Page& page, SlotKind row, size_t index, const std::string& line);
// The surplus records with `line` among them, in the sources' order; a line
// the sources do not hold comes after them.
std::vector<std::string> SurplusWith(const std::vector<std::string>& sources, const std::vector<std::string>& surplus,
                                     const std::string& line);

// The record lines a save appends for the page's elements, in order (a
// picture without a file name writes none); not the background, not the
// surplus records.
std::vector<std::string> ElementRecords(const Page& page);

// Writes the page over its record file's lines: the page's background,
// picture and table records are deleted by their prefixes (the common
// pictures' too), as are the lines it was read from, then its background,
// its elements and its surplus records are appended. A file the editor wrote
// this way reads back as the same page and gives the same bytes again.
void WritePage(records::RecordBatch& batch, const Page& page);
// The same on the file's bytes: the bytes after the write.
std::string WritePage(std::string_view fileBytes, const Page& page);

} // namespace qv
