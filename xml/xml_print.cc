#include "xml/xml_print.h"

#include <vector>

namespace segscore {

void appendEscaped(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        if (c < 32) {
          static const char kDigits[] = "0123456789ABCDEF";
          out += "&#x";
          out += kDigits[c >> 4];
          out += kDigits[c & 15];
          out += ';';
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
}

namespace {

// The saved print of a parsed document, node by node (xml_print.h).
class Printer {
 public:
  Printer(const XmlDocument& doc, std::string& out) : doc_(doc), out_(out) {}

  void node(pugi::xml_node n, int depth, const std::string& appended = std::string()) {
    if (XmlDocument::Declaration d; doc_.readDeclaration(n, d)) return declaration(d);
    switch (n.type()) {
      case pugi::node_element:
        element(n, depth, appended);
        break;
      case pugi::node_pcdata:
        appendEscaped(out_, doc_.condense(n.value(), true));
        break;
      case pugi::node_cdata:
        out_ += '\n';
        indent(depth);
        out_ += "<![CDATA[";
        out_ += n.value();
        out_ += "]]>\n";
        break;
      case pugi::node_comment:
        indent(depth);
        out_ += "<!--";
        out_ += n.value();
        out_ += "-->";
        break;
      default:
        // A processing instruction or DOCTYPE, as it stands up to its '>'.
        indent(depth);
        out_ += '<';
        out_ += markup(n);
        out_ += '>';
    }
  }

 private:
  void indent(int depth) { out_.append(static_cast<std::size_t>(depth) * 4, ' '); }

  // The source of a processing instruction between '<' and its "?>"'s '>', or of a DOCTYPE
  // between '<' and its first '>'.
  std::string_view markup(pugi::xml_node n) const {
    std::string_view source = doc_.source(n);
    // pugixml places no empty DOCTYPE.
    if (source.data() == nullptr) return "!DOCTYPE";
    const std::size_t start = n.type() == pugi::node_pi ? 1 : std::string_view("!DOCTYPE ").size();
    // The source starts at the name (after "<?") or the value (after "<!DOCTYPE" and blanks).
    const char* begin = source.data();
    if (n.type() == pugi::node_pi) {
      begin -= start;
    } else {
      // Back to the '<' that opens it: its value may hold "!DOCTYPE" itself.
      while (begin[-1] != '<') --begin;
    }
    const std::string_view all(begin,
                               source.size() + static_cast<std::size_t>(source.data() - begin));
    // A processing instruction up to its "?>", which its text may hold a '>' before.
    return n.type() == pugi::node_pi ? all.substr(0, all.find("?>") + 1)
                                     : all.substr(0, all.find('>'));
  }

  void declaration(const XmlDocument::Declaration& declaration) {
    const std::string* values[3] = {&declaration.version, &declaration.encoding,
                                    &declaration.standalone};
    const char* names[3] = {"version", "encoding", "standalone"};
    bool quote = false;
    for (int k = 0; k < 3; ++k) quote = quote || values[k]->find('"') != std::string::npos;
    out_ += "<?xml ";
    for (int k = 0; k < 3; ++k) {
      if (values[k]->empty()) continue;
      out_ += names[k];
      out_ += "=\"";
      if (quote)
        appendEscaped(out_, *values[k]);
      else
        out_ += *values[k];
      out_ += "\" ";
    }
    out_ += "?>";
  }

  void element(pugi::xml_node n, int depth, const std::string& appended) {
    indent(depth);
    out_ += '<';
    out_ += n.name();
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
      out_ += ' ';
      appendEscaped(out_, a.name());
      const std::string value = doc_.decode(a.value(), true);
      const char quote = value.find('"') == std::string::npos ? '"' : '\'';
      out_ += '=';
      out_ += quote;
      appendEscaped(out_, value);
      out_ += quote;
    }
    std::vector<pugi::xml_node> children;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
      if (!doc_.isBlankText(c)) children.push_back(c);
    if (children.empty() && appended.empty()) {
      out_ += " />";
    } else if (appended.empty() && children.size() == 1 &&
               (children[0].type() == pugi::node_pcdata ||
                children[0].type() == pugi::node_cdata)) {
      out_ += '>';
      node(children[0], depth + 1);
      out_ += "</";
      out_ += n.name();
      out_ += '>';
    } else {
      out_ += '>';
      for (const pugi::xml_node c : children) {
        if (c.type() != pugi::node_pcdata && c.type() != pugi::node_cdata) out_ += '\n';
        node(c, depth + 1);
      }
      if (!appended.empty()) {
        out_ += '\n';
        out_ += appended;
      }
      out_ += '\n';
      indent(depth);
      out_ += "</";
      out_ += n.name();
      out_ += '>';
    }
  }

  const XmlDocument& doc_;
  std::string& out_;
};

}  // namespace

std::string printXmlDocument(const XmlDocument& doc, const std::string& appendUnderRoot) {
  std::string out;
  if (doc.startsWithByteOrderMark()) out += "\xEF\xBB\xBF";
  Printer printer(doc, out);
  const pugi::xml_node root = doc.root().node();
  for (pugi::xml_node n = doc.top().first_child(); n && !doc.endsBefore(n); n = n.next_sibling()) {
    // Top-level text before the document's end was blank when it was read (as the encoding
    // stood there: a declaration after the root may have made U+FFFE blank), so none prints.
    if (n.type() == pugi::node_pcdata) continue;
    printer.node(n, 0, n == root ? appendUnderRoot : std::string());
    out += '\n';
  }
  return out;
}

}  // namespace segscore
