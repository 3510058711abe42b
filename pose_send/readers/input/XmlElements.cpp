/*
 * Loads XML into a pugixml document and tells the namespace, local name and text of its elements,
 * since pugixml itself leaves prefixes unresolved. LoadXml converts the text when needed, parses
 * it and has XmlNamespaceIndex walk the tree once, which records the namespaces by source offset
 * and enters the index in a per-thread list. NamespaceOf looks in that list first and otherwise
 * climbs the ancestors; IsElement and ChildElementMatcher build on it. Views of names, namespaces
 * and text can point into the document or a caller's buffer, which must then outlive them.
 */
#include "XmlElements.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "AsciiText.h"
#include "XmlText.h"

namespace posesend {

namespace {

constexpr std::string_view kXmlPrefix = "xml";
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kDeclaration = "xmlns";

// For "kml:Point" this is "kml"; a name without a colon gives an empty prefix, which stands for
// the default namespace.
std::string_view PrefixOf(std::string_view name) {
    std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

// True for the attribute that binds `prefix` ("xmlns:prefix"), or the default namespace
// ("xmlns") for an empty prefix.
bool Declares(const char* name, std::string_view prefix) {
    if (name[0] != 'x') {  // most attributes, without measuring them
        return false;
    }
    std::string_view attribute = name;
    if (!attribute.starts_with(kDeclaration)) {
        return false;
    }
    attribute.remove_prefix(kDeclaration.size());
    if (prefix.empty()) {
        return attribute.empty();
    }
    return attribute.size() == prefix.size() + 1 && attribute.front() == ':' &&
           attribute.substr(1) == prefix;
}

bool DeclaresAny(pugi::xml_node element) {
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        if (name[0] == 'x' && std::string_view(name).starts_with(kDeclaration) &&
            (name[kDeclaration.size()] == '\0' || name[kDeclaration.size()] == ':')) {
            return true;
        }
    }
    return false;
}

// The prefix an xmlns attribute binds ("" for the default namespace), or none for another.
std::optional<std::string_view> DeclaredPrefix(const char* name) {
    if (name[0] != 'x' || !std::string_view(name).starts_with(kDeclaration)) {
        return std::nullopt;
    }
    std::string_view rest = name + kDeclaration.size();
    if (rest.empty()) {
        return rest;
    }
    return rest.front() == ':' ? std::optional(rest.substr(1)) : std::nullopt;
}

// The indexes alive on this thread: a reader builds, reads and drops its document on one.
thread_local std::vector<const XmlNamespaceIndex*> liveIndexes;

// The namespaces bound where the walk of a document is, element by element: each element's
// declarations are undone when the walk leaves it.
class NamespaceScope {
  public:
    // Binds the element's declarations (the first, where one prefix is declared twice).
    void enter(pugi::xml_node element) {
        // The mark tells leave how far to unwind, so each enter needs exactly one leave, innermost
        // element first.
        marks_.push_back(undo_.size());
        ++serial_;
        for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
            std::optional<std::string_view> prefix = DeclaredPrefix(a.name());
            if (!prefix) {
                continue;
            }
            auto [at, added] = bound_.try_emplace(*prefix);
            // The same serial means this element has already bound the prefix: the first
            // declaration stays, and the undo list gets one entry per prefix.
            if (!added && at->second.owner == serial_) {
                continue;
            }
            // Outer default A, inner default B: entering the inner element saves A here, and
            // leaving it puts A back. A prefix unbound before has nothing to save and is erased on
            // leaving.
            undo_.push_back({*prefix, added ? std::nullopt : std::optional(at->second)});
            at->second = {a.value(), serial_};
        }
    }
    void leave() {
        for (std::size_t mark = marks_.back(); undo_.size() > mark; undo_.pop_back()) {
            if (undo_.back().before) {
                bound_[undo_.back().prefix] = *undo_.back().before;
            } else {
                bound_.erase(undo_.back().prefix);
            }
        }
        marks_.pop_back();
    }
    // Has to give the same answers as the climb in NamespaceOf, since an element may be resolved
    // by either.
    std::string_view resolve(std::string_view prefix) const {
        if (prefix == kXmlPrefix) {
            return kXmlNamespace;
        }
        auto found = bound_.find(prefix);
        if (found != bound_.end()) {
            return found->second.space;
        }
        return prefix.empty() ? std::string_view() : kUnboundPrefixNamespace;
    }

  private:
    struct Binding {
        std::string_view space;
        std::uint64_t owner = 0;  // the serial of the element that declared it
    };
    struct Undo {
        std::string_view prefix;
        std::optional<Binding> before;
    };
    std::unordered_map<std::string_view, Binding> bound_;
    std::vector<Undo> undo_;
    std::vector<std::size_t> marks_;  // undo_'s size as each open element was entered
    std::uint64_t serial_ = 0;
};

pugi::xml_node FirstChildElement(pugi::xml_node node) {
    pugi::xml_node child = node.first_child();
    while (child && child.type() != pugi::node_element) {
        child = child.next_sibling();
    }
    return child;
}

pugi::xml_node NextSiblingElement(pugi::xml_node node) {
    pugi::xml_node next = node.next_sibling();
    while (next && next.type() != pugi::node_element) {
        next = next.next_sibling();
    }
    return next;
}

// An element in no namespace passes whatever the list holds, so files that declare none are still
// read.
bool InNamespaces(std::string_view space, XmlNamespaces namespaces) {
    return space.empty() ||
           std::find(namespaces.begin(), namespaces.end(), space) != namespaces.end();
}

// The encoding the XML declaration names, if there is one.
std::string_view DeclaredEncoding(std::string_view text) {
    if (!text.starts_with("<?xml")) {
        return {};
    }
    std::string_view declaration = text.substr(0, text.find("?>"));
    std::size_t name = declaration.find("encoding");
    if (name == std::string_view::npos) {
        return {};
    }
    std::size_t quote = declaration.find_first_of("\"'", name);
    if (quote == std::string_view::npos) {
        return {};
    }
    std::size_t end = declaration.find(declaration[quote], quote + 1);
    if (end == std::string_view::npos) {
        return {};
    }
    return declaration.substr(quote + 1, end - quote - 1);
}

}  // namespace

// Returns either text itself or a view of converted, so both have to live as long as the result.
std::string_view XmlAsUtf8(std::string_view text, std::string& converted) {
    std::string encoding = Lowered(DeclaredEncoding(text));
    if (encoding != "iso-8859-1" && encoding != "iso_8859-1" && encoding != "latin1" &&
        encoding != "latin-1" && encoding != "iso8859-1") {
        return text;
    }
    converted.clear();
    converted.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            converted += c;
        } else {
            // Latin-1 bytes equal their code points: 0xE9 gives 0xc0 | 3 and 0x80 | 0x29, that is
            // C3 A9.
            converted += static_cast<char>(0xc0 | (byte >> 6));
            converted += static_cast<char>(0x80 | (byte & 0x3f));
        }
    }
    return converted;
}

std::string_view LocalName(pugi::xml_node element) {
    const char* name = element.name();
    const char* colon = std::strchr(name, ':');
    return colon == nullptr ? name : colon + 1;
}

XmlNamespaceIndex::~XmlNamespaceIndex() {
    forget();
}

void XmlNamespaceIndex::forget() {
    // Takes the index off the list of the calling thread only, so it must be dropped on the thread
    // that built it.
    std::erase(liveIndexes, this);
    document_ = nullptr;
    runs_.clear();
}

void XmlNamespaceIndex::add(std::ptrdiff_t offset, std::string_view space) {
    // Only a change of namespace starts a run: offsets 1 and 10 in A, 20 in B and 30 in A give
    // three runs, at 1, 20 and 30.
    if (runs_.empty() || runs_.back().space != space) {
        runs_.push_back({offset, space});
    }
}

// Every element in document order, without recursion: a hostile file may nest deeper than any
// stack.
void XmlNamespaceIndex::build(const pugi::xml_document& document) {
    forget();
    NamespaceScope scope;
    const pugi::xml_node root = document.document_element();
    pugi::xml_node node = root;
    while (node) {
        scope.enter(node);
        std::ptrdiff_t offset = node.offset_debug();
        if (offset < 0 || (!runs_.empty() && offset <= runs_.back().start)) {
            runs_.clear();  // offsets that do not follow the document: no index
            // document_ is still null here and the index is not listed, so NamespaceOf falls back
            // on climbing the ancestors.
            return;
        }
        add(offset, scope.resolve(PrefixOf(node.name())));
        if (pugi::xml_node child = FirstChildElement(node)) {
            node = child;
            continue;
        }
        // Climbs until an element has a sibling still to visit, leaving each scope on the way; the
        // root is tested before any sibling is sought, which ends the walk.
        for (;;) {
            scope.leave();
            if (node == root) {
                node = pugi::xml_node();
                break;
            }
            if (pugi::xml_node next = NextSiblingElement(node)) {
                node = next;
                break;
            }
            node = node.parent();
        }
    }
    document_ = document.internal_object();
    liveIndexes.push_back(this);
}

std::optional<std::string_view> XmlNamespaceIndex::find(pugi::xml_node element) const {
    // The index answers for its own document alone: offsets in another one mean nothing here.
    if (document_ == nullptr || element.root().internal_object() != document_) {
        return std::nullopt;
    }
    std::ptrdiff_t offset = element.offset_debug();
    // The run holding the offset is the one before the first that starts after it: with runs at 1,
    // 20 and 30, offset 25 finds 30 and steps back to 20.
    auto after = std::upper_bound(runs_.begin(), runs_.end(), offset,
                                  [](std::ptrdiff_t at, const Run& run) { return at < run.start; });
    if (offset < 0 || after == runs_.begin()) {
        return std::nullopt;
    }
    return std::prev(after)->space;
}

std::string_view NamespaceOf(pugi::xml_node element) {
    if (element.type() == pugi::node_element) {
        for (const XmlNamespaceIndex* index : liveIndexes) {
            if (std::optional<std::string_view> space = index->find(element)) {
                return *space;
            }
        }
    }
    std::string_view prefix = PrefixOf(element.name());
    if (prefix == kXmlPrefix) {
        return kXmlNamespace;
    }
    for (pugi::xml_node node = element; node && node.type() == pugi::node_element;
         node = node.parent()) {
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            if (Declares(a.name(), prefix)) {
                return a.value();  // xmlns="" takes an element out of any namespace
            }
        }
    }
    return prefix.empty() ? std::string_view() : kUnboundPrefixNamespace;
}

bool IsElement(pugi::xml_node node, std::string_view localName, XmlNamespaces namespaces) {
    // The cheap name test comes first, so that the namespace is looked up only for elements that
    // can match.
    if (node.type() != pugi::node_element || LocalName(node) != localName) {
        return false;
    }
    return InNamespaces(NamespaceOf(node), namespaces);
}

bool ChildElementMatcher::matches(pugi::xml_node child, std::string_view localName) {
    if (child.type() != pugi::node_element || LocalName(child) != localName) {
        return false;
    }
    // A child with its parent's prefix and no declaration of its own shares the parent's
    // namespace, so one lookup serves all such children. This holds only if child really is a
    // child of parent_. A document as parent has no namespace to share.
    if (parent_.type() != pugi::node_element ||
        PrefixOf(child.name()) != PrefixOf(parent_.name()) || DeclaresAny(child)) {
        return InNamespaces(NamespaceOf(child), namespaces_);
    }
    // An optional, so that a "no" is remembered as well as a "yes".
    if (!parentInNamespaces_) {
        parentInNamespaces_ = InNamespaces(NamespaceOf(parent_), namespaces_);
    }
    return *parentInNamespaces_;
}

pugi::xml_node ChildElement(pugi::xml_node parent, std::string_view localName,
                            XmlNamespaces namespaces) {
    ChildElementMatcher matcher(parent, namespaces);
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (matcher.matches(child, localName)) {
            return child;
        }
    }
    return {};
}

std::string ElementText(pugi::xml_node element) {
    std::string pieces;
    return std::string(ElementText(element, pieces));
}

std::string_view ElementText(pugi::xml_node element, std::string& pieces) {
    auto isText = [](pugi::xml_node n) {
        return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
    };
    pugi::xml_node first = element.first_child();
    if (!first) {
        return {};
    }
    if (isText(first) && !first.next_sibling()) {
        return first.value();
    }
    pieces.clear();
    // Joins the element's own text around other nodes: "a", a child element holding "x", then "c"
    // give "ac".
    for (pugi::xml_node child = first; child; child = child.next_sibling()) {
        if (isText(child)) {
            pieces += child.value();
        }
    }
    return pieces;
}

bool LoadXml(std::string_view file, XmlFile& xml, ReadResult& result) {
    // xml.text may view file itself, so file has to stay alive while xml.text is used.
    xml.text = XmlAsUtf8(file, xml.converted);
    // UTF-8 is named outright because converted text may still carry a declaration that says
    // iso-8859-1, which automatic detection could follow.
    pugi::xml_parse_result parsed = xml.document.load_buffer(
        xml.text.data(), xml.text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        // The offset counts bytes of xml.text, which is longer than file once Latin-1 letters were
        // converted, so the line is looked up there.
        result.error(LineTable(xml.text).lineOf(parsed.offset),
                     std::string("malformed XML: ") + parsed.description());
        return false;
    }
    xml.namespaces.build(xml.document);
    return true;
}

}  // namespace posesend
