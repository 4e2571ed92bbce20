// JSON written piece by piece in the layout of jsonText (outputs/json_text.h), so that an
// output whose DOM would be far larger than its text (a page's region accounts) never has to
// be held whole: the text is the same byte for byte.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace segscore {

// Receives the text in order, in pieces of up to some 64 KB.
using JsonSink = std::function<void(std::string_view piece)>;

class JsonStream {
 public:
  explicit JsonStream(JsonSink sink) : sink_(std::move(sink)) {}

  // An object or array opened at this place: its members follow, then end().
  void beginObject();
  void beginArray();
  void end();
  // The key of the next member of the open object.
  void key(const std::string& name);
  // A whole value at this place, laid out as jsonText lays it out inside its container.
  void value(const nlohmann::ordered_json& value);
  // Ends the text with a newline (as jsonText) and hands the rest of it to the sink.
  void finish();

 private:
  struct Open {
    bool object;
    bool empty;
  };
  void place();  // the separator and indentation before a value or key
  void write(std::string_view text);

  JsonSink sink_;
  std::string buffer_;
  std::vector<Open> open_;
  bool afterKey_ = false;
};

}  // namespace segscore
