// The elements of an XML flight format, by namespace: an element counts when it is in one of the
// format's namespaces, under whatever prefix is bound to it, or in no namespace at all;
// elements of other namespaces (vendor extensions) are skipped. The formats' attributes are
// unprefixed and read by their plain name (node.attribute("lat")).
#pragma once

#include <array>
#include <optional>
#include <pugixml.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Recording.h"

namespace posesend {

using XmlNamespaces = std::span<const std::string_view>;

inline constexpr std::array<std::string_view, 2> kGpxNamespaces = {
    "http://www.topografix.com/GPX/1/0", "http://www.topografix.com/GPX/1/1"};

// What NamespaceOf gives for a prefix no declaration binds: no format's namespace, and not none.
inline constexpr std::string_view kUnboundPrefixNamespace = "(unbound prefix)";

// The document as UTF-8, the parser's offsets then being offsets into it (and its lines the
// file's): one declared ISO-8859-1 (or Latin-1) is converted into `converted`; any other is
// taken as UTF-8 as it is.
std::string_view XmlAsUtf8(std::string_view text, std::string& converted);

// The namespace of every element of a document, found in one walk that carries the bindings in
// scope down from each element to its children, and kept as runs of elements in document order:
// NamespaceOf then costs the same at any depth and under any number of declarations. While an
// index lives, NamespaceOf uses it for the elements of its document on the thread that built it.
class XmlNamespaceIndex {
  public:
    XmlNamespaceIndex() = default;
    ~XmlNamespaceIndex();
    XmlNamespaceIndex(const XmlNamespaceIndex&) = delete;
    XmlNamespaceIndex& operator=(const XmlNamespaceIndex&) = delete;

    void build(const pugi::xml_document& document);
    // The namespace of an element of the indexed document; none for another document's.
    std::optional<std::string_view> find(pugi::xml_node element) const;

  private:
    struct Run {
        std::ptrdiff_t start;  // the offset of the run's first element
        std::string_view space;
    };
    void add(std::ptrdiff_t offset, std::string_view space);
    void forget();

    const void* document_ = nullptr;
    std::vector<Run> runs_;
};

// A file parsed as every XML reader parses it: made UTF-8 by XmlAsUtf8, so that the document's
// offsets are the text's and its lines the file's. Not moved: the index refers to the document.
struct XmlFile {
    std::string converted;
    std::string_view text;
    pugi::xml_document document;
    XmlNamespaceIndex namespaces;  // after the document, so that it goes first
};

// Parses `file` into `xml`. False, with the error and its line in `result`, for malformed XML.
bool LoadXml(std::string_view file, XmlFile& xml, ReadResult& result);

// "trkpt" for <o:trkpt>.
std::string_view LocalName(pugi::xml_node element);

// The namespace URI the element is in, from the xmlns declarations on it and its ancestors;
// empty when it is in none (an unbound prefix counts as a foreign namespace, not as none). From
// the document's XmlNamespaceIndex when it has one; else found by walking up the ancestors.
std::string_view NamespaceOf(pugi::xml_node element);

// An element named `localName` in one of `namespaces` (under whatever prefix is bound to it),
// or in no namespace. Elements of other namespaces never match.
bool IsElement(pugi::xml_node node, std::string_view localName, XmlNamespaces namespaces);

// The first child element that IsElement matches; a null node when there is none.
pugi::xml_node ChildElement(pugi::xml_node parent, std::string_view localName,
                            XmlNamespaces namespaces);

// All of an element's own text: its text and CDATA children joined (comments skipped).
std::string ElementText(pugi::xml_node element);
// The same text without a copy when it is in one piece; `pieces` holds it when it is not.
std::string_view ElementText(pugi::xml_node element, std::string& pieces);

// IsElement for the children of one element, its namespaces found once for them all: a child
// with its parent's prefix and no declarations of its own is in its parent's namespace.
class ChildElementMatcher {
  public:
    ChildElementMatcher(pugi::xml_node parent, XmlNamespaces namespaces)
        : parent_(parent), namespaces_(namespaces) {}
    bool matches(pugi::xml_node child, std::string_view localName);

  private:
    pugi::xml_node parent_;
    XmlNamespaces namespaces_;
    std::optional<bool> parentInNamespaces_;  // found at the first child that needs it
};

}  // namespace posesend
