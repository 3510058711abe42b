#include "XmlElements.h"

#include <algorithm>
#include <cstring>

#include "AsciiText.h"
#include "XmlText.h"

namespace posesend {

namespace {

constexpr std::string_view kXmlPrefix = "xml";
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kDeclaration = "xmlns";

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

std::string_view NamespaceOf(pugi::xml_node element) {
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
    if (node.type() != pugi::node_element || LocalName(node) != localName) {
        return false;
    }
    return InNamespaces(NamespaceOf(node), namespaces);
}

bool ChildElementMatcher::matches(pugi::xml_node child, std::string_view localName) {
    if (child.type() != pugi::node_element || LocalName(child) != localName) {
        return false;
    }
    if (parent_.type() != pugi::node_element ||
        PrefixOf(child.name()) != PrefixOf(parent_.name()) || DeclaresAny(child)) {
        return InNamespaces(NamespaceOf(child), namespaces_);
    }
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
    for (pugi::xml_node child = first; child; child = child.next_sibling()) {
        if (isText(child)) {
            pieces += child.value();
        }
    }
    return pieces;
}

bool LoadXml(std::string_view file, XmlFile& xml, ReadResult& result) {
    xml.text = XmlAsUtf8(file, xml.converted);
    pugi::xml_parse_result parsed = xml.document.load_buffer(
        xml.text.data(), xml.text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        result.error(LineTable(xml.text).lineOf(parsed.offset),
                     std::string("malformed XML: ") + parsed.description());
        return false;
    }
    return true;
}

}  // namespace posesend
