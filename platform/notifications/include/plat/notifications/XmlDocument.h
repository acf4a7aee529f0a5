#pragma once

// An XML document with reference semantics, as toast and badge content is handled: copies of an
// XmlDocument (and the nodes taken from it) see the same tree, so a change made through a node
// shows in every copy. Backed by pugixml.
//
// Not synchronized: a document belongs to the thread that builds it, and is handed on (to a
// toast, a badge) once it is complete.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pugi {
struct xml_node_struct;
}

namespace plat::notifications {

// The result code of a load whose text is no well-formed XML document.
inline constexpr std::int32_t kXmlParseErrorHResult = static_cast<std::int32_t>(0xC00CE556);
// The result code of an XPath that does not compile.
inline constexpr std::int32_t kInvalidArgumentHResult = static_cast<std::int32_t>(0x80070057);

namespace detail {
struct XmlDocumentState;
}

class XmlNode {
public:
    [[nodiscard]] bool IsElement() const;
    [[nodiscard]] std::string NodeName() const;
    // Null when the node is no element or has no such attribute.
    [[nodiscard]] std::optional<std::string> GetAttribute(std::string_view name) const;
    // Adds or replaces the attribute. Throws PlatformException (kInvalidArgumentHResult) on a
    // node that is no element.
    void SetAttribute(std::string_view name, std::string_view value);
    // Appends `text` as the element's last child, as a text node (escaped when written out).
    // Throws PlatformException (kInvalidArgumentHResult) on a node that is no element.
    void AppendText(std::string_view text);

private:
    friend class XmlDocument;
    XmlNode(std::shared_ptr<detail::XmlDocumentState> document, pugi::xml_node_struct* node);

    std::shared_ptr<detail::XmlDocumentState> document_;  // keeps the tree alive
    pugi::xml_node_struct* node_;
};

class XmlDocument {
public:
    // An empty document.
    XmlDocument();

    // Replaces the content with `xml`. On text that does not parse, throws PlatformException with
    // kXmlParseErrorHResult and leaves the content as it was.
    void LoadXml(std::string_view xml);
    // The document as text, without declaration or indentation.
    [[nodiscard]] std::string GetXml() const;
    // The first node `xpath` selects, or nullopt. Throws PlatformException
    // (kInvalidArgumentHResult) for an XPath that does not compile.
    [[nodiscard]] std::optional<XmlNode> SelectSingleNode(std::string_view xpath) const;

private:
    std::shared_ptr<detail::XmlDocumentState> state_;
};

}  // namespace plat::notifications
