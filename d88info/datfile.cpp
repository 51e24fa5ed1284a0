#include "d88info/datfile.h"

#include <algorithm>
#include <map>

#include "files/temporaryname.h"
#include "inspection/asciitext.h"
#include "inspection/folderstate.h"

#ifdef TOLVCUT_HAVE_RAPIDXML

#include <iterator>
#include <set>

// RapidXML sets a node's last attribute only once it has a first, which
// GCC's flow analysis does not follow.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <rapidxml/rapidxml.hpp>
#include <rapidxml/rapidxml_print.hpp>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "inspection/hexdigest.h"

namespace d88info {

namespace {

// The document type line the ROM managers expect of a datafile.
constexpr const char* DatafileDoctype =
    "datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
    "\"http://www.logiqx.com/Dats/datafile.dtd\"";

// The document in the making: RapidXML keeps pointers to its names and
// values, so each is copied into the document's own memory.
class DatDocument {
public:
    rapidxml::xml_node<>* element(rapidxml::xml_node<>* parent, const char* name,
                                  const std::string& value = std::string()) {
        rapidxml::xml_node<>* node = document_.allocate_node(rapidxml::node_element, name,
                                                             value.empty() ? nullptr : copy(value));
        parent->append_node(node);
        return node;
    }

    void attribute(rapidxml::xml_node<>* node, const char* name, const std::string& value) {
        node->append_attribute(document_.allocate_attribute(name, copy(value)));
    }

    rapidxml::xml_document<>& document() { return document_; }

private:
    char* copy(const std::string& text) {
        return document_.allocate_string(text.c_str(), text.size() + 1);
    }

    rapidxml::xml_document<> document_;
};

void addRom(DatDocument& dat, rapidxml::xml_node<>* game, const std::string& name,
            const FileHashes& hashes, bool bad) {
    rapidxml::xml_node<>* rom = dat.element(game, "rom");
    dat.attribute(rom, "name", name);
    dat.attribute(rom, "size", std::to_string(hashes.size));
    dat.attribute(rom, "crc", hexOf(hashes.crc32));
    dat.attribute(rom, "md5", hexOf(hashes.md5));
    dat.attribute(rom, "sha1", hexOf(hashes.sha1));
    if (bad) {
        dat.attribute(rom, "status", "baddump");
    }
}

// The length of the UTF-8 sequence that starts `text` at `at`, or 0 where
// none does (a stray continuation byte, an overlong form, a surrogate, a
// code point past U+10FFFF, a sequence cut short).
std::size_t utf8SequenceAt(const std::string& text, std::size_t at) {
    const auto byte = [&text](std::size_t index) {
        return index < text.size() ? static_cast<unsigned char>(text[index]) : 0u;
    };
    const unsigned lead = byte(at);
    std::size_t length = 0;
    unsigned low = 0x80;  // the range of the byte after the lead
    unsigned high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    for (std::size_t next = 1; next < length; ++next) {
        const unsigned value = byte(at + next);
        if (value < (next == 1 ? low : 0x80) || value > (next == 1 ? high : 0xBF)) {
            return 0;
        }
    }
    return length;
}

// A name as the catalogue writes it: UTF-8 text as it is; a byte that is no
// part of it, a control character (which XML cannot hold) or a backslash
// (so that \xNN reads back one way) as \xNN.
std::string catalogueName(const std::string& bytes) {
    std::string text;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = utf8SequenceAt(bytes, at);
        const auto lead = static_cast<unsigned char>(bytes[at]);
        if (length == 0 || lead < 0x20 || lead == 0x7F || lead == '\\') {
            text += escapeBytes(&lead, 1);
            ++at;
        } else {
            text.append(bytes, at, length);
            at += length;
        }
    }
    return text;
}

// `name`, or "NAME (2)", "NAME (3)"...: the first that no game holds yet.
std::string uniqueGameName(const std::string& name, std::set<std::string>& taken) {
    std::string unique = name;
    for (int copy = 2; taken.count(unique) != 0; ++copy) {
        unique = name + " (" + std::to_string(copy) + ")";
    }
    taken.insert(unique);
    return unique;
}

std::string withoutExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

std::string renderDat(const std::vector<CataloguedImage>& images, const std::string& version) {
    DatDocument dat;
    rapidxml::xml_document<>& document = dat.document();
    rapidxml::xml_node<>* declaration = document.allocate_node(rapidxml::node_declaration);
    declaration->append_attribute(document.allocate_attribute("version", "1.0"));
    declaration->append_attribute(document.allocate_attribute("encoding", "UTF-8"));
    document.append_node(declaration);
    document.append_node(document.allocate_node(rapidxml::node_doctype, nullptr, DatafileDoctype));
    rapidxml::xml_node<>* datafile = dat.element(&document, "datafile");
    rapidxml::xml_node<>* header = dat.element(datafile, "header");
    dat.element(header, "name", "d88info");
    dat.element(header, "description", "D88 images catalogued by d88info --dat");
    dat.element(header, "version", version);
    dat.element(header, "author", "d88info");
    std::set<std::string> gameNames;
    for (const CataloguedImage& image : images) {
        const std::string file = catalogueName(baseNameOf(image.path.c_str()));
        rapidxml::xml_node<>* game = dat.element(datafile, "game");
        dat.attribute(game, "name", uniqueGameName(withoutExtension(file), gameNames));
        dat.element(game, "description", file);
        addRom(dat, game, file, image.hashes.file, image.badFile);
        for (const DiskHashes& disk : image.hashes.disks) {
            addRom(dat, game, file + "#disk" + std::to_string(disk.span.index), disk.hashes,
                   image.badDisks.count(disk.span.index) != 0);
        }
        for (const CutFileHashes& cut : image.hashes.files) {
            addRom(dat, game, file + "/" + catalogueName(cut.name), cut.hashes,
                   image.badFiles.count(cut.name) != 0);
        }
    }
    std::string text;
    rapidxml::print(std::back_inserter(text), document);
    // The printer ends the document with a blank line; a file ends with one
    // line end.
    while (text.size() > 1 && text[text.size() - 2] == '\n') {
        text.pop_back();
    }
    return text;
}

}  // namespace d88info

#endif

namespace d88info {

namespace {

// Damage by d88info's rule: an error, or a record's failed read.
bool isDamage(const Problem& problem) {
    return problemKind(problem.code).severity == Severity::Error ||
           problem.code == ProblemCode::SectorStatus || problem.code == ProblemCode::SizeMismatch;
}

// "a, b": each name once, in the order of its first problem.
void addCode(std::vector<const char*>& codes, ProblemCode code) {
    const char* name = problemKind(code).name;
    if (std::find(codes.begin(), codes.end(), name) == codes.end()) {
        codes.push_back(name);
    }
}

std::string joined(const std::vector<const char*>& codes) {
    std::string text;
    for (const char* code : codes) {
        text += (text.empty() ? "" : ", ") + std::string(code);
    }
    return text;
}

}  // namespace

std::string judgeDump(CataloguedImage& image, const std::vector<Problem>& problems,
                      const FolderState* folder) {
    std::map<std::int32_t, std::vector<const char*>> diskCodes;
    std::vector<const char*> fileCodes;
    std::set<std::int32_t> shortDisks;
    for (const DiskHashes& disk : image.hashes.disks) {
        if (disk.shortened()) {
            shortDisks.insert(disk.span.index);
            diskCodes[disk.span.index];
        }
    }
    for (const Problem& problem : problems) {
        if (isDamage(problem)) {
            addCode(problem.disk ? diskCodes[*problem.disk] : fileCodes, problem.code);
        }
    }
    std::string why;
    const auto say = [&why](const std::string& part) { why += (why.empty() ? "" : "; ") + part; };
    if (!fileCodes.empty()) {
        say("the file is damaged (" + joined(fileCodes) + ")");
    }
    for (const auto& [index, codes] : diskCodes) {
        image.badDisks.insert(index);
        std::string part = "disk " + std::to_string(index) +
                           (shortDisks.count(index) != 0 ? " is short" : " is damaged");
        if (!codes.empty()) {
            part += " (" + joined(codes) + ")";
        }
        say(part);
    }
    image.badFile = !why.empty();
    if (folder != nullptr) {
        for (const FolderFile& file : folder->files) {
            if (file.state != FileState::Complete) {
                image.badFiles.insert(file.name);
                say(escapeBytes(file.name) + " is " + fileStateName(file.state));
            }
        }
    }
    return why;
}

}  // namespace d88info
