/*
 * Turns reading-order figures into a JSON object and back. Writing copies the sums, counts and
 * ratios as they stand. Reading checks each stored field through small helpers that throw on bad
 * input, then derives the ratios anew, so a ratio in the input is neither needed nor looked at.
 */
#include "outputs/reading_order_json.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace segscore {

using nlohmann::ordered_json;

namespace {

// A source for which orderSourceName gives a null pointer becomes JSON null, which sourceFrom
// reads back as kNone.
ordered_json sourceJson(OrderSource source) {
  const char* name = orderSourceName(source);
  return name ? ordered_json(name) : ordered_json(nullptr);
}

const char* const kWhere = "\"readingOrder\": ";

// The reference points into object, so it holds only while object lives unchanged.
const ordered_json& member(const ordered_json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end())
    throw std::runtime_error(std::string(kWhere) + "\"" + key + "\" is missing");
  return *it;
}

OrderSource sourceFrom(const ordered_json& object, const char* key) {
  const ordered_json& value = member(object, key);
  if (value.is_null()) return OrderSource::kNone;
  // The names come from orderSourceName, as in sourceJson, so written and accepted spellings stay
  // the same.
  for (OrderSource s : {OrderSource::kReadingOrder, OrderSource::kFileOrder})
    if (value.is_string() && value.get<std::string>() == orderSourceName(s)) return s;
  throw std::runtime_error(std::string(kWhere) + "\"" + key +
                           "\" is none of \"ReadingOrder\", \"file order\" and null");
}

double numberFrom(const ordered_json& object, const char* key) {
  const ordered_json& value = member(object, key);
  // A negative value is refused with the same message; zero passes.
  if (!value.is_number() || value.get<double>() < 0)
    throw std::runtime_error(std::string(kWhere) + "\"" + key + "\" is not a number");
  return value.get<double>();
}

std::int64_t countFrom(const ordered_json& object, const char* key) {
  const ordered_json& value = member(object, key);
  // A number written with a fraction or exponent, such as 8.0, is refused here though numberFrom
  // takes it.
  if (!value.is_number_integer() || value.get<std::int64_t>() < 0)
    throw std::runtime_error(std::string(kWhere) + "\"" + key + "\" is not a count");
  return value.get<std::int64_t>();
}

}  // namespace

ordered_json figureJson(const std::optional<double>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

// ordered_json keeps insertion order, so these assignments fix the order of the keys. An object
// written with sources false cannot go through readingOrderFromJson, which requires both source
// keys.
ordered_json readingOrderToJson(const ReadingOrderFigures& f, bool sources) {
  ordered_json o;
  if (sources) {
    o["groundTruth"] = sourceJson(f.groundTruth);
    o["result"] = sourceJson(f.result);
  }
  o["agreement"] = figureJson(f.agreement);
  o["pairWeight"] = f.pairWeight;
  o["concordantWeight"] = f.concordantWeight;
  o["tau"] = figureJson(f.tau);
  o["comparablePairs"] = f.comparablePairs;
  o["concordantPairs"] = f.concordantPairs;
  o["kept"] = figureJson(f.kept);
  o["successors"] = f.successors;
  o["keptSuccessors"] = f.keptSuccessors;
  return o;
}

void completeReadingOrderRatios(ReadingOrderFigures& f) {
  // Cleared first so that a ratio whose divisor is 0 ends up empty instead of keeping an earlier
  // value.
  f.agreement.reset();
  f.tau.reset();
  f.kept.reset();
  if (f.pairWeight > 0) f.agreement = f.concordantWeight / f.pairWeight;
  // Concordant minus remaining pairs, over all comparable ones: 3 of 4 gives (6 - 4) / 4 = 0.5,
  // and none gives -1.
  if (f.comparablePairs > 0)
    f.tau = static_cast<double>(2 * f.concordantPairs - f.comparablePairs) /
            static_cast<double>(f.comparablePairs);
  if (f.successors > 0)
    f.kept = static_cast<double>(f.keptSuccessors) / static_cast<double>(f.successors);
}

ReadingOrderFigures readingOrderFromJson(const ordered_json& object) {
  if (!object.is_object()) throw std::runtime_error(std::string(kWhere) + "is not an object");
  ReadingOrderFigures f;
  f.groundTruth = sourceFrom(object, "groundTruth");
  f.result = sourceFrom(object, "result");
  f.pairWeight = numberFrom(object, "pairWeight");
  f.concordantWeight = numberFrom(object, "concordantWeight");
  f.comparablePairs = countFrom(object, "comparablePairs");
  f.concordantPairs = countFrom(object, "concordantPairs");
  f.successors = countFrom(object, "successors");
  f.keptSuccessors = countFrom(object, "keptSuccessors");
  completeReadingOrderRatios(f);
  return f;
}

}  // namespace segscore
