#include "d88info/datfile.h"

#ifdef TOLVCUT_HAVE_RAPIDXML

#include <iterator>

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

#include "inspection/asciitext.h"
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
            const FileHashes& hashes) {
    rapidxml::xml_node<>* rom = dat.element(game, "rom");
    dat.attribute(rom, "name", name);
    dat.attribute(rom, "size", std::to_string(hashes.size));
    dat.attribute(rom, "crc", hexOf(hashes.crc32));
    dat.attribute(rom, "md5", hexOf(hashes.md5));
    dat.attribute(rom, "sha1", hexOf(hashes.sha1));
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
    for (const CataloguedImage& image : images) {
        const std::string file = escapeBytes(baseName(image.path));
        rapidxml::xml_node<>* game = dat.element(datafile, "game");
        dat.attribute(game, "name", withoutExtension(file));
        dat.element(game, "description", file);
        addRom(dat, game, file, image.hashes.file);
        for (const DiskHashes& disk : image.hashes.disks) {
            addRom(dat, game, file + "#disk" + std::to_string(disk.span.index), disk.hashes);
        }
        for (const CutFileHashes& cut : image.hashes.files) {
            addRom(dat, game, file + "/" + escapeBytes(cut.name), cut.hashes);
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

std::string baseName(const std::string& path) {
#ifdef _WIN32
    const std::size_t separator = path.find_last_of("/\\:");
#else
    const std::size_t separator = path.rfind('/');
#endif
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace d88info
