/*
 * Reads a COCO ground truth and a results file from JSON text into one CocoEvalInput, following
 * the way COCO's own tools index and interpret them. readCocoEvalFiles gathers the images, then
 * the categories, the annotations and last the detections; the image index built at the start
 * decides which annotations and detections are kept. Their regions go through boxOf or maskOf,
 * which check the numbers before masks are made of them. A Place travels along with the values, so
 * that a fault found deep inside is thrown with its file and JSON path.
 */
#include "evaluation/coco_eval_file.h"

#include "regionfiles/coco_rle.h"
#include "regionfiles/json_parse.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <simdjson.h>
#include <stdexcept>
#include <unordered_map>

namespace segscore {

namespace {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

// The file and the JSON place that messages name.
struct Place {
  // Held by reference, also in the copies that at() returns, so the name must outlive every Place
  // made from it.
  const std::string& file;
  std::string path;
  [[noreturn]] void fail(const std::string& fault) const {
    throw std::runtime_error(file + ": " + (path.empty() ? "the file" : path) + ": " + fault);
  }
  // Paths grow by copying: at("images").at(2).at("id") gives "images[2].id", and the Place it
  // started from can be used again for the next key.
  Place at(const std::string& key) const { return {file, path + (path.empty() ? "" : ".") + key}; }
  Place at(std::size_t i) const { return {file, path + "[" + std::to_string(i) + "]"}; }
};

// Runs through all fields without stopping at the first match, so the last of a repeated key wins,
// as in Python's json. The value must be an object, which callers check first; the conversion
// throws simdjson's own error otherwise, without a place.
std::optional<element> member(const element& value, std::string_view key) {
  std::optional<element> found;
  for (const auto field : object(value))
    if (field.key == key) found = field.value;
  return found;
}

element required(const element& value, const char* key, const Place& place) {
  const std::optional<element> found = member(value, key);
  if (!found) place.fail(std::string("no \"") + key + "\"");
  return *found;
}

bool isNumber(const element& value) {
  const element_type type = value.type();
  return type == element_type::INT64 || type == element_type::UINT64 ||
         type == element_type::DOUBLE;
}

double numberOf(const element& value, const Place& place) {
  if (!isNumber(value)) place.fail("not a number");
  return value.get_double().value_unsafe();
}

// Goes by the type simdjson gave the number, not by its value: 1.0 is parsed as a double and
// refused.
std::int64_t wholeOf(const element& value, const Place& place) {
  if (value.type() == element_type::INT64) return value.get_int64().value_unsafe();
  if (value.type() == element_type::UINT64)
    return static_cast<std::int64_t>(value.get_uint64().value_unsafe());
  place.fail("not a whole number");
}

std::vector<double> numbersOf(const element& value, const Place& place) {
  if (!value.is_array()) place.fail("not a list of numbers");
  std::vector<double> numbers;
  for (const element n : array(value)) {
    if (!isNumber(n)) place.fail("not a list of numbers");
    numbers.push_back(n.get_double().value_unsafe());
  }
  return numbers;
}

CocoBox boxOf(const element& value, const Place& place) {
  const std::vector<double> numbers = numbersOf(value, place);
  if (numbers.size() != 4) place.fail("not 4 numbers [x, y, width, height]");
  // Written as a negated <= so that a NaN fails too. The bound also keeps width times height
  // finite when an area is made of them.
  for (double v : numbers)
    if (!(std::fabs(v) <= 1e15)) place.fail("a number beyond +-1e15");
  return {numbers[0], numbers[1], numbers[2], numbers[3]};
}

constexpr double kLargestCoordinate = 1e6;

// Unknown sizes are no fault when the images are read. They matter only once a polygon or a box
// has to be drawn as a mask; RLE brings its own size.
struct ImageSize {
  std::int64_t h = -1, w = -1;  // -1: not given
};

// A "segmentation" as COCO's annToRLE makes it a mask of an image of size.
CocoMask maskOf(const element& value, const ImageSize& size, const Place& place) {
  if (value.is_array()) {
    const array parts(value);
    if (parts.size() == 0) place.fail("an empty list of polygons");
    if (size.h < 0 || size.w < 0)
      place.fail("polygons on an image without a whole \"height\" and \"width\"");
    if (size.h * size.w >= (std::int64_t{1} << 32)) place.fail("an image of 2^32 pixels or more");
    const auto h = static_cast<std::uint32_t>(size.h), w = static_cast<std::uint32_t>(size.w);
    std::vector<std::vector<double>> polygons;
    std::size_t i = 0;
    for (const element part : parts) {
      polygons.push_back(numbersOf(part, place.at(i)));
      // COCO's rasteriser walks every step of every edge on a grid five times finer.
      for (double v : polygons.back())
        if (!(std::fabs(v) <= kLargestCoordinate))
          place.at(i).fail("a coordinate beyond +-1000000, which no image reaches");
      ++i;
    }
    // frPyObjects takes the list for boxes when its first member has 4 numbers.
    const bool boxes = polygons[0].size() == 4;
    if (!boxes && polygons[0].size() < 4)
      place.fail("a first polygon of fewer than 3 points (COCO reads no such list)");
    std::vector<CocoMask> masks;
    for (std::size_t p = 0; p < polygons.size(); ++p) {
      const std::vector<double>& xy = polygons[p];
      if (boxes && xy.size() != 4) place.at(p).fail("not 4 numbers [x, y, width, height]");
      if (xy.size() < 2) place.at(p).fail("a polygon without a point");
      masks.push_back(boxes ? cocoBoxMask({xy[0], xy[1], xy[2], xy[3]}, h, w)
                            : cocoPolygonMask(xy, h, w));
    }
    // The parts become one mask, so pixels where they overlap count once.
    return cocoUnion(masks);
  }
  if (!value.is_object()) place.fail("neither polygons nor RLE");
  // From here on the value is RLE, with its size in the order height, width. The image's size is
  // not consulted.
  const std::vector<double> dims = numbersOf(required(value, "size", place), place.at("size"));
  if (dims.size() != 2 || dims[0] < 1 || dims[1] < 1 || dims[0] != static_cast<int>(dims[0]) ||
      dims[1] != static_cast<int>(dims[1]) || dims[0] * dims[1] >= 4294967296.0)
    place.at("size").fail("not [h, w] of whole numbers of at least 1, under 2^32 pixels");
  CocoMask mask;
  mask.h = static_cast<std::uint32_t>(dims[0]);
  mask.w = static_cast<std::uint32_t>(dims[1]);
  const element counts = required(value, "counts", place);
  // Counts come in two forms: a string is COCO's compressed form, a list holds the run lengths as
  // plain numbers.
  if (counts.is_string()) {
    try {
      mask.counts = decodeCompressedCounts(counts.get_string().value_unsafe());
    } catch (const std::invalid_argument& e) {
      // The decoder knows nothing of the file, so its message is thrown again with the place
      // added.
      place.at("counts").fail(e.what());
    }
  } else {
    for (double c : numbersOf(counts, place.at("counts"))) {
      // The round trip through an integer finds fractions: 3.5 becomes 3, which differs from 3.5.
      if (c < 0 || c != static_cast<double>(static_cast<std::uint32_t>(c)))
        place.at("counts").fail("not a list of whole numbers from 0");
      mask.counts.push_back(static_cast<std::uint32_t>(c));
    }
  }
  return mask;
}

// A missing key is reported at the parent's place, a value of the wrong type at the key's own.
element listOf(const element& root, const char* key, const Place& place) {
  const element list = required(root, key, place);
  if (!list.is_array()) place.at(key).fail("not a list");
  return list;
}

}  // namespace

// Fills the images in increasing id, each with its ground truth and detections. With onlyImage,
// the other images never enter the index, and their annotations and detections drop out through
// that alone.
CocoEvalFiles readCocoEvalFiles(const std::string& groundTruthText,
                                const std::string& groundTruthName, const std::string& resultsText,
                                const std::string& resultsName, CocoIoUType type,
                                const std::int64_t* onlyImage) {
  CocoEvalFiles files;
  CocoEvalInput& input = files.input;
  // Elements are views into these documents, and the annotations below keep theirs for later
  // parsing, so both documents live until the function ends.
  simdjson::dom::document gtDocument, resultsDocument;
  const element gtRoot = parseJsonText(gtDocument, groundTruthText, groundTruthName);
  const Place gtFile{groundTruthName, ""};
  if (!gtRoot.is_object())
    gtFile.fail(
        "not a COCO ground truth (an object with \"images\", \"annotations\" and "
        "\"categories\")");
  // The images, by id, in increasing id.
  std::map<std::int64_t, ImageSize> sizes;
  // Position in the list being read, for messages; set back to 0 before each further list.
  std::size_t i = 0;
  for (const element image : array(listOf(gtRoot, "images", gtFile))) {
    const Place place = gtFile.at("images").at(i++);
    if (!image.is_object()) place.fail("not an object");
    const std::int64_t id = wholeOf(required(image, "id", place), place.at("id"));
    if (onlyImage && id != *onlyImage) continue;
    ImageSize size;
    const std::optional<element> h = member(image, "height"), w = member(image, "width");
    // Both must be whole numbers, or both stay -1: a height of 480.0 leaves the width unknown too.
    if (h && w && h->type() == element_type::INT64 && w->type() == element_type::INT64) {
      size.h = h->get_int64().value_unsafe();
      size.w = w->get_int64().value_unsafe();
    }
    // Of images with the same id the last one's size holds, even if it is unknown.
    sizes[id] = size;
  }
  std::map<std::int64_t, std::size_t> imageIndex;
  // The map runs in increasing id, so images with ids 7 and 3 get the indices 1 and 0.
  for (const auto& [id, size] : sizes) {
    imageIndex[id] = input.images.size();
    input.images.push_back({id, {}, {}});
  }
  i = 0;
  for (const element category : array(listOf(gtRoot, "categories", gtFile))) {
    const Place place = gtFile.at("categories").at(i++);
    if (!category.is_object()) place.fail("not an object");
    input.categories.push_back(wholeOf(required(category, "id", place), place.at("id")));
  }
  std::sort(input.categories.begin(), input.categories.end());
  // unique drops only neighbouring duplicates, hence the sort before it: 3, 1, 3 becomes 1, 3.
  input.categories.erase(std::unique(input.categories.begin(), input.categories.end()),
                         input.categories.end());

  // The annotations. COCO's index holds the last annotation of each id, and each image lists
  // its annotations' ids in file order; the evaluation takes the images in increasing id and
  // places each listed id's annotation (the last of that id) in that annotation's own image.
  struct Annotation {
    element value;
    std::int64_t id = 0, imageId = 0;
  };
  std::vector<Annotation> annotations;
  std::unordered_map<std::int64_t, std::size_t> lastOfId;
  std::map<std::int64_t, std::vector<std::size_t>> listedByImage;
  i = 0;
  for (const element annotation : array(listOf(gtRoot, "annotations", gtFile))) {
    const Place place = gtFile.at("annotations").at(i++);
    if (!annotation.is_object()) place.fail("not an object");
    Annotation a{annotation, wholeOf(required(annotation, "id", place), place.at("id")),
                 wholeOf(required(annotation, "image_id", place), place.at("image_id"))};
    // Each list entry adds one annotation or throws, so an index into annotations is also the
    // position in the file. objectOf relies on this for its places.
    lastOfId[a.id] = annotations.size();
    if (imageIndex.count(a.imageId)) listedByImage[a.imageId].push_back(annotations.size());
    annotations.push_back(a);
  }
  // Annotations are parsed when first needed and kept, since one can be asked for several times.
  // Those never asked for have only their id and image_id checked. References into an
  // unordered_map stay valid as it grows, so objectOf can return one.
  std::unordered_map<std::size_t, CocoObject> parsed;
  const auto objectOf = [&](std::size_t n) -> const CocoObject& {
    if (const auto it = parsed.find(n); it != parsed.end()) return it->second;
    const element& annotation = annotations[n].value;
    const Place place = gtFile.at("annotations").at(n);
    CocoObject o;
    o.id = annotations[n].id;
    o.category = wholeOf(required(annotation, "category_id", place), place.at("category_id"));
    if (const std::optional<element> crowd = member(annotation, "iscrowd"))
      o.crowd = wholeOf(*crowd, place.at("iscrowd")) != 0;
    if (type == CocoIoUType::kBox)
      o.box = boxOf(required(annotation, "bbox", place), place.at("bbox"));
    else
      o.mask = maskOf(required(annotation, "segmentation", place), sizes[annotations[n].imageId],
                      place.at("segmentation"));
    // COCOeval needs an "area"; without one, the region's own (a file COCOeval refuses).
    if (const std::optional<element> area = member(annotation, "area"))
      o.area = numberOf(*area, place.at("area"));
    else
      o.area = type == CocoIoUType::kBox ? o.box[2] * o.box[3] : cocoArea(o.mask);
    return parsed.emplace(n, std::move(o)).first->second;
  };
  for (const auto& [imageId, listed] : listedByImage)
    for (std::size_t n : listed) {
      // Say annotations 0 and 1 both have id 5, on images 1 and 2. Image 1 lists 0 and image 2
      // lists 1, but both lead to annotation 1, which therefore enters image 2 twice and image 1
      // not at all.
      const std::size_t last = lastOfId.at(annotations[n].id);
      const auto image = imageIndex.find(annotations[last].imageId);
      // On an image the ground truth lacks, COCOeval fails; it is passed over here.
      if (image != imageIndex.end())
        input.images[image->second].groundTruth.push_back(objectOf(last));
    }

  const element resultsRoot = parseJsonText(resultsDocument, resultsText, resultsName);
  const Place resultsFile{resultsName, ""};
  element detections = resultsRoot;
  if (resultsRoot.is_object()) detections = listOf(resultsRoot, "annotations", resultsFile);
  if (!detections.is_array()) resultsFile.fail("not a list of detections");
  // Keeps messages true to the file's form: "[3]" in a bare list, "annotations[3]" in an object.
  const std::string listName = resultsRoot.is_object() ? "annotations" : "";
  // loadRes decides by the first detection whether the results are boxes or masks.
  bool boxes = false;
  // A "bbox" that is missing or an empty list means masks. The first entry decides even if its own
  // image is passed over below.
  if (array(detections).size() > 0) {
    const element first = array(detections).at(0).value_unsafe();
    if (first.is_object())
      if (const std::optional<element> box = member(first, "bbox"))
        boxes = !(box->is_array() && array(*box).size() == 0);
  }
  i = 0;
  for (const element detection : array(detections)) {
    const Place place = listName.empty() ? resultsFile.at(i) : resultsFile.at(listName).at(i);
    ++i;
    if (!detection.is_object()) place.fail("not an object");
    const std::int64_t imageId =
        wholeOf(required(detection, "image_id", place), place.at("image_id"));
    const auto image = imageIndex.find(imageId);
    if (image == imageIndex.end()) {
      // With onlyImage, detections on other images are expected and not counted as unknown.
      if (!onlyImage) ++files.unknownImageDetections;
      continue;
    }
    CocoObject o;
    // i is already one further, so ids start at 1. They count the passed-over detections too and
    // thus follow the position in the file.
    o.id = static_cast<std::int64_t>(i);
    o.category = wholeOf(required(detection, "category_id", place), place.at("category_id"));
    o.score = numberOf(required(detection, "score", place), place.at("score"));
    const std::optional<element> box = member(detection, "bbox"),
                                 segmentation = member(detection, "segmentation");
    if (boxes) {
      if (!box) place.fail("no \"bbox\" (the first detection has one)");
      o.box = boxOf(*box, place.at("bbox"));
      // The area stays the box's even where the mask below comes from a segmentation.
      o.area = o.box[2] * o.box[3];
      if (type == CocoIoUType::kMask && segmentation) {
        o.mask = maskOf(*segmentation, sizes[imageId], place.at("segmentation"));
      } else if (type == CocoIoUType::kMask) {
        const ImageSize& size = sizes[imageId];
        if (size.h < 0 || size.w < 0 || size.h * size.w >= (std::int64_t{1} << 32))
          place.fail("a box to be a mask on an image without a whole \"height\" and \"width\"");
        // The far corner is checked as well, since two numbers within the limit can add up beyond
        // it: x = 999999 with a width of 2 ends at 1000001.
        for (double v : {o.box[0], o.box[1], o.box[0] + o.box[2], o.box[1] + o.box[3]})
          if (!(std::fabs(v) <= kLargestCoordinate))
            place.at("bbox").fail("a coordinate beyond +-1000000, which no image reaches");
        o.mask = cocoBoxMask(o.box, static_cast<std::uint32_t>(size.h),
                             static_cast<std::uint32_t>(size.w));
      }
    } else {
      if (!segmentation) place.fail("neither \"bbox\" nor \"segmentation\"");
      // Decoded for box evaluation too, because the area comes from the mask, as does the box when
      // none is given.
      o.mask = maskOf(*segmentation, sizes[imageId], place.at("segmentation"));
      o.area = cocoArea(o.mask);
      o.box = box ? boxOf(*box, place.at("bbox")) : cocoMaskBox(o.mask);
    }
    input.images[image->second].detections.push_back(std::move(o));
  }
  return files;
}

}  // namespace segscore
