#include "XmlElements.h"

#include <algorithm>
#include <cstring>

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
bool Declares(std::string_view attribute, std::string_view prefix) {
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

}  // namespace

std::string_view LocalName(pugi::xml_node element) {
    const char* name = element.name();
    const char* colon = std::strchr(name, ':');
    return colon == nullptr ? name : colon + 1;
}

std::string_view NamespaceOf(pugi::xml_node element) {
    std::string_view prefix = PrefixOf(element.name());
    // The prefix "xml" is bound by the XML standard itself and needs no declaration.
    if (prefix == kXmlPrefix) {
        return kXmlNamespace;
    }
    // The search goes from the element outwards, so the nearest declaration wins, as XML scoping
    // demands. It ends at the document node, which is not an element.
    for (pugi::xml_node node = element; node && node.type() == pugi::node_element;
         node = node.parent()) {
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            if (Declares(a.name(), prefix)) {
                return a.value();  // xmlns="" takes an element out of any namespace
            }
        }
    }
    // Without a prefix or a default namespace in scope the element is in no namespace; an
    // undeclared prefix is told apart by its own constant.
    return prefix.empty() ? std::string_view() : kUnboundPrefixNamespace;
}

bool IsElement(pugi::xml_node node, std::string_view localName, XmlNamespaces namespaces) {
    if (node.type() != pugi::node_element || LocalName(node) != localName) {
        return false;
    }
    std::string_view space = NamespaceOf(node);
    return space.empty() ||
           std::find(namespaces.begin(), namespaces.end(), space) != namespaces.end();
}

pugi::xml_node ChildElement(pugi::xml_node parent, std::string_view localName,
                            XmlNamespaces namespaces) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (IsElement(child, localName, namespaces)) {
            return child;
        }
    }
    return {};
}

std::string ElementText(pugi::xml_node element) {
    std::string text;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text += child.value();
        }
    }
    return text;
}

}  // namespace posesend
