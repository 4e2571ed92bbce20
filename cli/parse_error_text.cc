#include "cli/parse_error_text.h"

#include <cctype>
#include <regex>
#include <sstream>
#include <vector>

namespace segscore {

namespace {

std::string lowerFirst(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// "\"a\", \"b\"": the words as the user typed them, in their order.
std::string quotedList(const std::vector<std::string>& words) {
  std::string list;
  for (const std::string& word : words) list += (list.empty() ? "\"" : ", \"") + word + "\"";
  return list;
}

// "--gt, the PAGE ground truth": the option and, when it has one, its description.
std::string described(const CLI::App& command, const std::string& name) {
  const CLI::Option* option = command.get_option_no_throw(name);
  if (!option || option->get_description().empty()) return name;
  return name + ", " + lowerFirst(option->get_description());
}

std::string values(long count) {
  return count == 1 ? "one value" : std::to_string(count) + " values";
}

// The commands as the top-level messages name them.
std::string commandList(const CLI::App& top) {
  std::vector<std::string> names;
  for (const CLI::App* sub : top.get_subcommands([](const CLI::App*) { return true; }))
    names.push_back(sub->get_name());
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i)
    list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return list;
}

// CLI11's ArgumentMismatch texts (CLI/Error.hpp): a missing value, too many values, a value
// given to a flag.
std::string argumentMismatchText(const std::string& text) {
  std::smatch m;
  if (std::regex_match(text, m, std::regex(R"((\S+): (\d+) required \S+ missing)")))
    return m[1].str() + " needs " + (m[2] == "1" ? std::string("a value") : m[2].str() + " values");
  if (std::regex_match(text, m, std::regex(R"((\S+): At Most (\d+) required but received (\d+))")))
    return m[1].str() + " takes " + values(std::stol(m[2])) + " but was given " + m[3].str();
  if (std::regex_match(text, m, std::regex(R"((\S+): At least (\d+) required but received (\d+))")))
    return m[1].str() + " takes at least " + values(std::stol(m[2])) + " but was given " +
           m[3].str();
  if (std::regex_match(
          text, m,
          std::regex(R"(Expected (exactly|at least) (\d+) arguments to (\S+), got (\d+))")))
    return m[3].str() + " takes " + (m[1] == "exactly" ? "" : "at least ") +
           values(std::stol(m[2])) + " but was given " + m[4].str();
  if (std::regex_match(text, m, std::regex(R"((\S+) was given a disallowed flag override)")))
    return m[1].str() + " takes no value";
  return lowerFirst(text);
}

// "a whole number", "a number" or "a valid value": what the option's type takes.
std::string valueKind(const CLI::App& command, const std::string& name) {
  const CLI::Option* option = command.get_option_no_throw(name);
  // "INT", or "INT:POSITIVE" with the name of a check.
  std::string type = option ? option->get_type_name() : "";
  type = type.substr(0, type.find(':'));
  if (type == "INT" || type == "UINT") return "a whole number";
  if (type == "FLOAT") return "a number";
  return "a valid value";
}

std::string shortNumber(const std::string& text) {
  std::ostringstream out;
  out << std::stod(text);
  return out.str();
}

// CLI11's range checks ("--max-pixels: Value 0 not in range 0.000000 to 1.797...e308"): the
// positive-number check runs up to the largest double, which no reader wants spelled out.
std::string rangeText(const CLI::App& command, const std::string& name, const std::string& value,
                      const std::string& low, const std::string& high) {
  std::string kind = valueKind(command, name);
  if (kind == "a valid value") kind = "a number";
  if (std::stod(high) >= 1e300)
    return name + ": \"" + value + "\" is not " + kind.replace(0, 2, "a positive ");
  return name + ": \"" + value + "\" is not " + kind + " from " + shortNumber(low) + " to " +
         shortNumber(high);
}

// CLI11's ConversionError texts: a value that does not convert to the option's type.
std::string conversionText(const CLI::App& command, const std::string& text) {
  std::smatch m;
  if (std::regex_match(text, m, std::regex(R"(Could not convert: (\S+) = (.*))")))
    return m[1].str() + ": \"" + m[2].str() + "\" is not " + valueKind(command, m[1]);
  if (std::regex_match(text, m, std::regex(R"(The value (.*) is not an allowed value for (\S+))")))
    return m[2].str() + ": \"" + m[1].str() + "\" is not a valid value";
  if (std::regex_match(text, m, std::regex(R"((\S+): too many inputs for a flag)")))
    return m[1].str() + " takes no value";
  if (std::regex_match(text, m, std::regex(R"((\S+): Should be true/false or a number)")))
    return m[1].str() + " takes no value";
  return lowerFirst(text);
}

}  // namespace

std::string parseErrorText(const CLI::ParseError& error, const CLI::App& command) {
  const std::string text = error.what();
  const CLI::App& top = command.get_parent() ? *command.get_parent() : command;
  std::smatch m;
  if (dynamic_cast<const CLI::RequiredError*>(&error)) {
    if (text == "A subcommand is required") {
      const std::vector<std::string> before = top.remaining();
      return (before.empty() ? std::string("no command given")
                             : quotedList(before) + " given without a command") +
             "; the commands are " + commandList(top);
    }
    if (std::regex_match(text, m, std::regex(R"((\S+) is required)")))
      return command.get_name() + " needs " + described(command, m[1]);
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
    // The words may lie before the command's name ("segscore --frob score ...").
    const CLI::App& holder = command.remaining().empty() ? top : command;
    return holder.get_name() + " does not take " + quotedList(holder.remaining());
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) return argumentMismatchText(text);
  if (dynamic_cast<const CLI::ConversionError*>(&error)) return conversionText(command, text);
  if (dynamic_cast<const CLI::ValidationError*>(&error) &&
      std::regex_match(text, m, std::regex(R"((\S+): Value (.*) not in range (\S+) to (\S+))")))
    return rangeText(command, m[1], m[2], m[3], m[4]);
  if (dynamic_cast<const CLI::ExcludesError*>(&error) &&
      std::regex_match(text, m, std::regex(R"((\S+) excludes (\S+))")))
    return m[1].str() + " and " + m[2].str() + " cannot be given together";
  if (dynamic_cast<const CLI::RequiresError*>(&error) &&
      std::regex_match(text, m, std::regex(R"((\S+) requires (\S+))")))
    return m[1].str() + " needs " + m[2].str() + " as well";
  // Other ValidationErrors: "--jobs: <the check's own text>", already in the tool's words.
  return lowerFirst(text);
}

}  // namespace segscore
