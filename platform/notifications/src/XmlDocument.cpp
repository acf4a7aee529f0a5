/*
 * Wraps pugixml behind a document and node handles, turning its errors into PlatformException.
 * Nodes come from SelectSingleNode and share ownership of the document's state, so edits through a
 * node show up in GetXml.
 */
#include "plat/notifications/XmlDocument.h"

#include <sstream>

#include <pugixml.hpp>

#include "plat/Exception.h"

namespace plat::notifications {

namespace detail {
struct XmlDocumentState {
    pugi::xml_document document;
};
}  // namespace detail

// The raw node pointer belongs to the document's tree; the shared pointer beside it keeps that
// tree alive after the XmlDocument is gone.
XmlNode::XmlNode(std::shared_ptr<detail::XmlDocumentState> document, pugi::xml_node_struct* node)
    : document_(std::move(document)), node_(node) {}

bool XmlNode::IsElement() const {
    return pugi::xml_node(node_).type() == pugi::node_element;
}

std::string XmlNode::NodeName() const {
    return pugi::xml_node(node_).name();
}

std::optional<std::string> XmlNode::GetAttribute(std::string_view name) const {
    const pugi::xml_node node(node_);
    if (node.type() != pugi::node_element) {
        return std::nullopt;
    }
    // Copied into a string because pugixml expects a terminated name and a string_view need not
    // end in one.
    const auto attribute = node.attribute(std::string(name).c_str());
    if (!attribute) {
        // No value means that the attribute is absent; one that is present but empty gives an
        // empty string.
        return std::nullopt;
    }
    return std::string(attribute.value());
}

void XmlNode::SetAttribute(std::string_view name, std::string_view value) {
    pugi::xml_node node(node_);
    if (node.type() != pugi::node_element) {
        throw PlatformException(kInvalidArgumentHResult, "The node is not an element.");
    }
    const std::string key(name);
    auto attribute = node.attribute(key.c_str());
    // Appending only when the name is not found avoids a duplicate attribute.
    if (!attribute) {
        attribute = node.append_attribute(key.c_str());
    }
    attribute.set_value(std::string(value).c_str());
}

void XmlNode::AppendText(std::string_view text) {
    pugi::xml_node node(node_);
    if (node.type() != pugi::node_element) {
        throw PlatformException(kInvalidArgumentHResult, "The node is not an element.");
    }
    // Adds a new text node after the existing children. The text is stored as it is and escaped on
    // saving, so a<b is written as a&lt;b.
    node.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
}

XmlDocument::XmlDocument() : state_(std::make_shared<detail::XmlDocumentState>()) {}

void XmlDocument::LoadXml(std::string_view xml) {
    // Parsed into a separate document first, so that XML which fails to parse leaves the current
    // content untouched.
    pugi::xml_document parsed;
    const auto result = parsed.load_buffer(xml.data(), xml.size(), pugi::parse_default,
                                           pugi::encoding_utf8);
    if (!result || !parsed.document_element()) {
        throw PlatformException(kXmlParseErrorHResult,
                                std::string("The XML could not be parsed: ") +
                                    (result ? "no root element" : result.description()) +
                                    " at offset " + std::to_string(result.offset));
    }
    // Copies the new tree in and destroys the old one, so nodes selected earlier must not be used
    // after this.
    state_->document.reset(parsed);
}

std::string XmlDocument::GetXml() const {
    std::ostringstream text;
    // Raw format adds no indentation or line breaks, and no XML declaration is written.
    state_->document.save(text, "", pugi::format_raw | pugi::format_no_declaration,
                          pugi::encoding_utf8);
    return text.str();
}

std::optional<XmlNode> XmlDocument::SelectSingleNode(std::string_view xpath) const {
    try {
        const auto selected = state_->document.select_node(std::string(xpath).c_str());
        // An XPath that selects an attribute, such as /badge/@value, also ends here, since such a
        // result has no node of its own.
        if (!selected.node()) {
            return std::nullopt;
        }
        return XmlNode(state_, selected.node().internal_object());
    } catch (const pugi::xpath_exception& e) {
        throw PlatformException(kInvalidArgumentHResult,
                                std::string("The XPath is not valid: ") + e.what());
    }
}

}  // namespace plat::notifications
