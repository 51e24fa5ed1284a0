/*
 * Loads XML lists of known dumps and answers lookups by SHA-1, CRC-32 or name with indexes into
 * one vector of roms. A list's text goes through parseListText, which refuses zero bytes and deep
 * nesting before rapidxml parses it in place, and a ListParser then copies the entries out into
 * strings of their own. Results wait in local vectors until the whole of a path has been read;
 * only then does keep() append them and fill the lookup maps. Line numbers rest on an index built
 * before the parse alters the text, and on node pointers into that same buffer.
 */
#include "inspection/dumpcatalogue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <rapidxml/rapidxml.hpp>
#include <string_view>
#include <system_error>
#include <utility>

#include "inspection/hexdigest.h"
#include "inspection/imagefile.h"
#include "inspection/xmlnesting.h"

namespace d88info {

namespace {

using Node = rapidxml::xml_node<char>;

// The parse keeps the DOCTYPE, to refuse one that declares entities, and
// checks that each end tag closes the element it ends.
constexpr int kParseFlags = rapidxml::parse_doctype_node | rapidxml::parse_validate_closing_tags;

// The deepest elements a list is read with: the software lists nest theirs
// five deep (softwarelist, software, part, dataarea, rom), the datafiles
// three. Deeper text would take the parse's stack with it.
constexpr std::size_t kDeepestElement = 64;

// What the parse's nodes may take, at most: a share of the text's size over
// a floor, under a ceiling. A real list takes about 5.5 bytes for each of its
// own (the 20 MB of the largest, 110 MB); a text of nothing but empty
// elements would take some 25, and 1.6 GB for a list of the largest size.
constexpr std::size_t kNodeBytesFloor = std::size_t{16} << 20;
constexpr std::size_t kNodeBytesPerTextByte = 12;
constexpr std::size_t kNodeBytesCeiling = std::size_t{512} << 20;

// The parse's pool takes its memory from here, within the budget of the
// parse under way (the pool's allocator is a plain function: the budget is
// the thread's). Past it the parse ends by an exception.
struct NodeBudgetSpent {};
// parseListText sets this anew before each parse, so nothing left over from an earlier list
// counts, and lists parsed on different threads do not spend each other's share.
thread_local std::size_t nodeBytesLeft = 0;

// rapidxml's pool uses the returned pointer without testing it, so failure has to leave by an
// exception, never as null. The budget is charged only once malloc has succeeded.
void* allocateNodes(std::size_t size) {
    if (size > nodeBytesLeft) {
        throw NodeBudgetSpent{};
    }
    void* memory = std::malloc(size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    nodeBytesLeft -= size;
    return memory;
}

// Gives nothing back to nodeBytesLeft: the budget counts all that a parse takes, not what it holds
// at one moment.
void freeNodes(void* memory) {
    std::free(memory);
}

std::size_t nodeBudget(std::size_t textSize) {
    // The test divides the ceiling instead of multiplying textSize, so a huge size cannot
    // overflow. A text of 1 MiB gets 16 + 12 = 28 MiB; from a little over 41 MiB of text on, the
    // ceiling of 512 MiB applies.
    const std::size_t share =
        textSize > (kNodeBytesCeiling - kNodeBytesFloor) / kNodeBytesPerTextByte
            ? kNodeBytesCeiling
            : kNodeBytesFloor + kNodeBytesPerTextByte * textSize;
    return std::min(share, kNodeBytesCeiling);
}

// Two digits for each byte of the hash (4, 16 and 20 bytes). These serve only the wording of
// badHash; the parse functions judge the length themselves.
constexpr std::size_t kCrc32Digits = 8;
constexpr std::size_t kMd5Digits = 32;
constexpr std::size_t kSha1Digits = 40;

// Where each line of the text starts, taken before the parse, which writes
// over the text it parses: a line of an element is found from its name,
// which the parse leaves where it was.
class LineIndex {
public:
    // Offsets are pushed in ascending order, which the binary search in lineOf needs. begin_
    // points into the vector's own storage, so the vector must neither grow nor go away while
    // lines are still asked for.
    explicit LineIndex(const std::vector<char>& text) : begin_(text.data()) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                newlines_.push_back(i);
            }
        }
    }
    std::size_t lineOf(const char* at) const {
        const auto offset = static_cast<std::size_t>(at - begin_);
        return static_cast<std::size_t>(
                   std::lower_bound(newlines_.begin(), newlines_.end(), offset) -
                   newlines_.begin()) +
               1;
    }

private:
    const char* begin_;
    std::vector<std::size_t> newlines_;
};

std::string_view nameOf(const Node& node) {
    return {node.name(), node.name_size()};
}

// Null means that the attribute is absent, which callers tell apart from an empty value. The value
// is zero-terminated because the parse writes terminators into the text, and it lasts only as long
// as that text.
const char* attributeValue(const Node& node, const char* name) {
    const auto* attribute = node.first_attribute(name);
    return attribute == nullptr ? nullptr : attribute->value();
}

std::string childText(const Node& node, const char* name) {
    const Node* child = node.first_node(name);
    return child == nullptr ? std::string() : std::string(child->value(), child->value_size());
}

// A size in decimal digits, or in hex after "0x" as the software lists
// also write it.
bool parseSize(std::string_view digits, std::uint64_t& into) {
    std::uint64_t base = 10;
    // The prefix counts only with something after it: "0x1F" is read as 31, but a bare "0x" stays
    // decimal and fails at the 'x'.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    if (digits.empty()) {
        return false;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        const int digit = hexDigitValue(c);
        if (digit < 0 || static_cast<std::uint64_t>(digit) >= base) {
            return false;
        }
        const auto next = static_cast<std::uint64_t>(digit);
        // Tests before multiplying, since an unsigned overflow would wrap unnoticed. In decimal,
        // 1844674407370955161 followed by 5 gives exactly UINT64_MAX and passes; followed by 6 it
        // is refused. `into` is written only on success.
        if (value > (UINT64_MAX - next) / base) {
            return false;
        }
        value = value * base + next;
    }
    into = value;
    return true;
}

// Changes A to Z alone and leaves other bytes as they are, whatever the locale, so UTF-8 names
// stay intact. keep() and romsNamed must both fold names this way, or a lookup would miss its key.
std::string asciiLowerCase(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// Packs the first 8 bytes with the first one highest: 01 02 03 ... becomes 0x010203.... Different
// hashes can share a key, so a match on it still needs the full comparison that romsWithSha1
// makes.
std::uint64_t sha1Key(const std::array<std::uint8_t, 20>& sha1) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < sizeof key; ++i) {
        key = key << 8 | sha1[i];
    }
    return key;
}

// The reading of one list's text into its entries.
class ListParser {
public:
    ListParser(const std::string& file, const LineIndex& lines, std::size_t listIndex)
        : file_(file), lines_(lines), listIndex_(listIndex) {}

    std::optional<CatalogueError> readDocument(const rapidxml::xml_document<char>& document) {
        const Node* root = nullptr;
        // Goes through all the top-level nodes before any entry is read, so a refused DOCTYPE ends
        // the reading first. The first element becomes the root.
        for (const Node* node = document.first_node(); node != nullptr;
             node = node->next_sibling()) {
            if (node->type() == rapidxml::node_doctype &&
                std::memchr(node->value(), '[', node->value_size()) != nullptr) {
                // Entities declared in the document itself are never
                // expanded (only XML's five and character references are),
                // but a list has no use for them: one that declares them is
                // no list, whatever else it is.
                return errorAt(node->value(),
                               "declares entities of its own (a DOCTYPE with an internal "
                               "subset), which a list of dumps does not");
            }
            if (node->type() == rapidxml::node_element && root == nullptr) {
                root = node;
            }
        }
        if (root == nullptr) {
            return CatalogueError{file_, 0, "not a list of dumps: it holds no XML element"};
        }
        if (nameOf(*root) == "datafile") {
            return readEntries(*root, {"game", "machine"}, false);
        }
        if (nameOf(*root) == "softwarelist") {
            // Software lists have one entry name, given twice to fill both places; `true` makes
            // readEntries look for roms inside the parts' data areas instead of directly under the
            // entry.
            return readEntries(*root, {"software", "software"}, true);
        }
        return errorAt(root->name(), "not a list of dumps: its root element is <" +
                                         std::string(nameOf(*root)) +
                                         ">, not <datafile> or <softwarelist>");
    }

    CatalogueList list;
    std::vector<CatalogueRom> roms;

private:
    struct EntryNames {
        const char* first;
        const char* second;
    };

    std::optional<CatalogueError> readEntries(const Node& root, EntryNames names, bool inParts) {
        for (const Node* entry = root.first_node(); entry != nullptr;
             entry = entry->next_sibling()) {
            if (nameOf(*entry) != names.first && nameOf(*entry) != names.second) {
                continue;
            }
            // Counted before its roms are read, so an entry whose roms are all passed over still
            // counts, and listsWithoutEntries does not report its list.
            ++list.entries;
            if (inParts) {
                for (const Node* part = entry->first_node("part"); part != nullptr;
                     part = part->next_sibling("part")) {
                    for (const Node* area = part->first_node("dataarea"); area != nullptr;
                         area = area->next_sibling("dataarea")) {
                        if (auto error = readRoms(*entry, *area)) {
                            return error;
                        }
                    }
                }
            } else if (auto error = readRoms(*entry, *entry)) {
                return error;
            }
        }
        list.roms = roms.size();
        return std::nullopt;
    }

    std::optional<CatalogueError> readRoms(const Node& entry, const Node& holder) {
        for (const Node* rom = holder.first_node("rom"); rom != nullptr;
             rom = rom->next_sibling("rom")) {
            if (auto error = readRom(entry, *rom)) {
                return error;
            }
        }
        return std::nullopt;
    }

    // A <rom> without a hash is passed over: a "nodump", or a piece that
    // loads after the rom before it (loadflag "continue", "reload", "fill"),
    // which has no name either.
    std::optional<CatalogueError> readRom(const Node& entry, const Node& rom) {
        CatalogueRom kept;
        kept.list = listIndex_;
        kept.line = lines_.lineOf(rom.name());
        const char* name = attributeValue(rom, "name");
        const bool named = name != nullptr && *name != '\0';
        const std::string which = named ? "the <rom> \"" + std::string(name) + "\"" : "a <rom>";
        const char* size = attributeValue(rom, "size");
        // The size is required before the hashes are looked at, so even a <rom> that would be
        // passed over for having none must give a readable one.
        if (size == nullptr || !parseSize(size, kept.hashes.size)) {
            return errorAt(rom.name(), which + " has no size (decimal digits, or hex after 0x)");
        }
        // An absent attribute leaves its flag false and its value zero; one that is present but
        // unreadable refuses the whole list. The flags are what tells a missing hash from one that
        // is really zero.
        if (const char* crc = attributeValue(rom, "crc")) {
            kept.hasCrc32 = parseCrc32Hex(crc, kept.hashes.crc32);
            if (!kept.hasCrc32) {
                return badHash(rom, which, "crc", kCrc32Digits);
            }
        }
        if (const char* md5 = attributeValue(rom, "md5")) {
            kept.hasMd5 = parseHexOf(md5, kept.hashes.md5);
            if (!kept.hasMd5) {
                return badHash(rom, which, "md5", kMd5Digits);
            }
        }
        if (const char* sha1 = attributeValue(rom, "sha1")) {
            kept.hasSha1 = parseHexOf(sha1, kept.hashes.sha1);
            if (!kept.hasSha1) {
                return badHash(rom, which, "sha1", kSha1Digits);
            }
        }
        if (!kept.hasCrc32 && !kept.hasMd5 && !kept.hasSha1) {
            return std::nullopt;
        }
        // Comes after the hash test on purpose: pieces without a hash may lack a name, but a rom
        // that is kept is indexed by its name and needs one.
        if (!named) {
            return errorAt(rom.name(), "a <rom> with hashes but without a name");
        }
        kept.romName = name;
        if (const char* entryName = attributeValue(entry, "name")) {
            kept.entryName = entryName;
        }
        kept.description = childText(entry, "description");
        if (const char* status = attributeValue(rom, "status")) {
            kept.status = status;
        }
        roms.push_back(std::move(kept));
        return std::nullopt;
    }

    CatalogueError badHash(const Node& rom, const std::string& which, const char* attribute,
                           std::size_t digits) const {
        return errorAt(rom.name(), which + " has a " + attribute + " that is not " +
                                       std::to_string(digits) + " hex digits");
    }

    // `at` must point into the parsed text, because lineOf works by subtracting pointers. Element
    // names, the DOCTYPE's value and the parser's error position all do.
    CatalogueError errorAt(const char* at, std::string reason) const {
        return CatalogueError{file_, lines_.lineOf(at), std::move(reason)};
    }

    // References, not copies: the file name and the line index must outlive the parser, as they do
    // in parseListText.
    const std::string& file_;
    const LineIndex& lines_;
    std::size_t listIndex_;
};

bool namesAList(const std::filesystem::path& path) {
    const std::string extension = asciiLowerCase(path.extension().u8string());
    return extension == ".xml" || extension == ".dat";
}

}  // namespace

std::string CatalogueError::message() const {
    return line == 0 ? file + ": " + reason : file + ":" + std::to_string(line) + ": " + reason;
}

namespace {

// Parses `text`, which is zero-terminated and which the parse writes over.
std::optional<CatalogueError> parseListText(const std::string& file, std::vector<char>& text,
                                            std::size_t listIndex, CatalogueList& list,
                                            std::vector<CatalogueRom>& roms) {
    // Must come before the parse, which may overwrite characters that the line count depends on.
    const LineIndex lines(text);
    // The parse ends at the first zero byte, which no XML text holds.
    if (const void* zero = std::memchr(text.data(), '\0', text.size() - 1)) {
        return CatalogueError{file, lines.lineOf(static_cast<const char*>(zero)),
                              "not XML: it holds a zero byte"};
    }
    // Has to run before the parse, whose recursion follows the nesting of the elements. The last
    // byte, the terminator, is left out of the text examined.
    if (const auto deep = elementDeeperThan({text.data(), text.size() - 1}, kDeepestElement)) {
        return CatalogueError{
            file, lines.lineOf(text.data() + *deep),
            "not a list of dumps: elements nested deeper than " + std::to_string(kDeepestElement)};
    }
    rapidxml::xml_document<char> document;
    // The allocator must be set before the pool has taken any memory, so this stands ahead of the
    // parse.
    document.set_allocator(allocateNodes, freeNodes);
    nodeBytesLeft = nodeBudget(text.size());
    try {
        document.parse<kParseFlags>(text.data());
    } catch (const rapidxml::parse_error& error) {
        return CatalogueError{file, lines.lineOf(error.where<char>()),
                              std::string("not XML: ") + error.what()};
    } catch (const NodeBudgetSpent&) {
        return CatalogueError{file, 0,
                              "not a list of dumps: its elements would take more than " +
                                  std::to_string(nodeBudget(text.size()) >> 20) + " MiB to read"};
    }
    ListParser parser(file, lines, listIndex);
    if (auto error = parser.readDocument(document)) {
        return error;
    }
    // Reached only when the whole document was read; on any error above, the caller's `list` and
    // `roms` are left untouched.
    list = std::move(parser.list);
    list.file = file;
    roms = std::move(parser.roms);
    return std::nullopt;
}

}  // namespace

std::optional<CatalogueError> DumpCatalogue::addListText(const std::string& file,
                                                         std::string text) {
    // The copy gives the parse a buffer that it may write over, with the terminating zero that
    // parseListText expects as its last byte.
    std::vector<char> bytes(text.begin(), text.end());
    bytes.push_back('\0');
    CatalogueList list;
    std::vector<CatalogueRom> roms;
    // lists_.size() is the index this list will have once keep() appends it; the roms store it
    // now, so nothing may be added in between.
    if (auto error = parseListText(file, bytes, lists_.size(), list, roms)) {
        return error;
    }
    keep(std::move(list), std::move(roms));
    return std::nullopt;
}

std::optional<CatalogueError> DumpCatalogue::addList(const std::string& path) {
    std::vector<std::string> files;
    std::error_code error;
    const auto where = std::filesystem::u8path(path);
    // A path that does not exist is no directory either, so it goes to the other branch and is
    // reported when opening it fails. The folder's own files are taken, not those of its
    // subfolders.
    if (std::filesystem::is_directory(where, error)) {
        for (std::filesystem::directory_iterator it(where, error), end; !error && it != end;
             it.increment(error)) {
            if (namesAList(it->path()) && !it->is_directory(error)) {
                files.push_back(it->path().u8string());
            }
        }
        if (error) {
            return CatalogueError{path, 0, "cannot read the folder: " + error.message()};
        }
        if (files.empty()) {
            return CatalogueError{path, 0, "a folder with no list in it (no *.xml or *.dat file)"};
        }
        // Directory order is unspecified; sorting makes the list indexes, and which fault is
        // reported first, the same on each run.
        std::sort(files.begin(), files.end());
    } else {
        files.push_back(path);
    }

    std::vector<std::pair<CatalogueList, std::vector<CatalogueRom>>> read;
    for (const std::string& file : files) {
        ImageFile input;
        std::string why;
        if (!input.open(file, why, "a list of dumps")) {
            return CatalogueError{file, 0, why};
        }
        if (input.size() > kLargestCatalogue) {
            return CatalogueError{file, 0,
                                  "larger than " + std::to_string(kLargestCatalogue >> 20) +
                                      " MiB, the most a list of dumps is read at"};
        }
        // One byte more than the file, already zero, serves as the terminator; the read below
        // fills all but that byte.
        std::vector<char> text(static_cast<std::size_t>(input.size()) + 1, '\0');
        if (!input.read(0, reinterpret_cast<std::uint8_t*>(text.data()), text.size() - 1)) {
            return CatalogueError{file, 0, input.failure()};
        }
        CatalogueList list;
        std::vector<CatalogueRom> roms;
        // Lists already read but not yet kept count towards the index: with 2 in the catalogue and
        // 2 waiting in `read`, this one is given 4.
        if (auto fault = parseListText(file, text, lists_.size() + read.size(), list, roms)) {
            return fault;
        }
        read.emplace_back(std::move(list), std::move(roms));
    }
    // Runs only after every file has been read without fault, and in the order of reading, which
    // is what makes the indexes given above come true.
    for (auto& [list, roms] : read) {
        keep(std::move(list), std::move(roms));
    }
    return std::nullopt;
}

void DumpCatalogue::keep(CatalogueList list, std::vector<CatalogueRom> roms) {
    lists_.push_back(std::move(list));
    for (CatalogueRom& rom : roms) {
        const std::size_t index = roms_.size();
        // A rom with a SHA-1 is left out of the CRC-32 map even if it gives both, so a match by
        // CRC-32 never stands in for a SHA-1 that could be compared. One with an MD5 alone enters
        // neither map, and of the lookups only romsNamed finds it.
        if (rom.hasSha1) {
            bySha1_.emplace(sha1Key(rom.hashes.sha1), index);
        } else if (rom.hasCrc32) {
            byCrc32Only_.emplace(rom.hashes.crc32, index);
        }
        byName_.emplace(asciiLowerCase(rom.romName), index);
        // The move comes last because the lines above still read the rom; `index` was taken before
        // it and is the place the rom now gets.
        roms_.push_back(std::move(rom));
    }
}

namespace {

template <typename Map, typename Key, typename Keep>
std::vector<std::size_t> lookUp(const Map& map, const Key& key, Keep keepIt) {
    std::vector<std::size_t> found;
    const auto [first, last] = map.equal_range(key);
    for (auto it = first; it != last; ++it) {
        if (keepIt(it->second)) {
            found.push_back(it->second);
        }
    }
    // An unordered map promises no useful order among equal keys, so sorting gives the results in
    // the order the roms were added.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

std::vector<std::size_t> DumpCatalogue::romsWithSha1(
    const std::array<std::uint8_t, 20>& sha1) const {
    return lookUp(bySha1_, sha1Key(sha1),
                  [&](std::size_t index) { return roms_[index].hashes.sha1 == sha1; });
}

std::vector<std::size_t> DumpCatalogue::romsWithCrc32Only(std::uint32_t crc32) const {
    return lookUp(byCrc32Only_, crc32, [](std::size_t) { return true; });
}

// Passing the size lists() had before an addList limits the answer to the lists which that call
// added; a `first` at or past the end gives an empty result.
std::vector<std::string> DumpCatalogue::listsWithoutEntries(std::size_t first) const {
    std::vector<std::string> files;
    for (std::size_t index = first; index < lists_.size(); ++index) {
        if (lists_[index].entries == 0) {
            files.push_back(lists_[index].file);
        }
    }
    return files;
}

std::vector<std::size_t> DumpCatalogue::romsNamed(const std::string& name) const {
    return lookUp(byName_, asciiLowerCase(name), [](std::size_t) { return true; });
}

}  // namespace d88info
