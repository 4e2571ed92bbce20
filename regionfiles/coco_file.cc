#include "regionfiles/coco_file.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

namespace segscore {

namespace {

using nlohmann::json;

// A fault at place (a JSON path such as "annotations[12].bbox").
[[noreturn]] void fail(const std::string& fileName, const std::string& place,
                       const std::string& fault) {
  throw std::runtime_error(fileName + ": " + place + ": " + fault);
}

std::string indexed(const std::string& list, std::size_t index) {
  return list + "[" + std::to_string(index) + "]";
}

// The whole number member key of object, which must have it.
std::int64_t wholeMember(const json& object, const char* key, const std::string& fileName,
                         const std::string& place) {
  const auto it = object.find(key);
  if (it == object.end()) fail(fileName, place, std::string("no \"") + key + "\"");
  if (!it->is_number_integer()) fail(fileName, place + "." + key, "not a whole number");
  return it->get<std::int64_t>();
}

// value rounded half away from zero, a pixel coordinate; place names it in a fault.
int pixel(double value, const std::string& fileName, const std::string& place) {
  const double rounded = std::round(value);
  if (!(std::fabs(rounded) <= 2147483647.0)) fail(fileName, place, "out of range");
  return static_cast<int>(rounded);
}

// The numbers of a JSON list, each a finite number.
std::vector<double> numbers(const json& list, const std::string& fileName,
                            const std::string& place) {
  if (!list.is_array()) fail(fileName, place, "not a list of numbers");
  std::vector<double> values;
  values.reserve(list.size());
  for (const json& value : list) {
    if (!value.is_number() || !std::isfinite(value.get<double>()))
      fail(fileName, place, "not a list of numbers");
    values.push_back(value.get<double>());
  }
  return values;
}

struct CocoReader {
  const std::string& fileName;
  const ReadOptions& options;
  RegionFile file;
  std::string firstFraction, fractionPlace;

  // The outline of annotation (at place).
  Contour outline(const json& annotation, const std::string& place) {
    const auto segmentation = annotation.find("segmentation");
    if (segmentation != annotation.end() && !segmentation->is_null() &&
        !(segmentation->is_array() && segmentation->empty())) {
      const std::string where = place + ".segmentation";
      if (segmentation->is_object())
        fail(fileName, where,
             "a mask (RLE), which segscore does not read; give the annotation's polygon or its "
             "bbox");
      if (!segmentation->is_array() || !(*segmentation)[0].is_array())
        fail(fileName, where, "not a list of polygons");
      if (segmentation->size() != 1)
        fail(fileName, where,
             std::to_string(segmentation->size()) +
                 " polygons; segscore reads an annotation of one polygon");
      const std::vector<double> values = numbers((*segmentation)[0], fileName, where + "[0]");
      if (values.size() % 2 != 0 || values.empty())
        fail(fileName, where + "[0]",
             "not pairs of numbers (" + std::to_string(values.size()) + " values)");
      Contour contour;
      contour.reserve(values.size() / 2);
      for (std::size_t k = 0; k < values.size(); k += 2) {
        for (std::size_t j = k; j < k + 2; ++j)
          if (firstFraction.empty() && values[j] != std::floor(values[j])) {
            firstFraction = (*segmentation)[0][j].dump();
            fractionPlace = where;
          }
        contour.emplace_back(pixel(values[k], fileName, where),
                             pixel(values[k + 1], fileName, where));
      }
      return contour;
    }
    const auto bbox = annotation.find("bbox");
    if (bbox == annotation.end()) fail(fileName, place, "neither \"segmentation\" nor \"bbox\"");
    const std::vector<double> box = numbers(*bbox, fileName, place + ".bbox");
    if (box.size() != 4) fail(fileName, place + ".bbox", "not 4 numbers [x, y, width, height]");
    if (box[2] < 0 || box[3] < 0) fail(fileName, place + ".bbox", "a negative width or height");
    const int x0 = pixel(box[0], fileName, place + ".bbox");
    const int y0 = pixel(box[1], fileName, place + ".bbox");
    const int x1 = pixel(box[0] + box[2], fileName, place + ".bbox") - 1;
    const int y1 = pixel(box[1] + box[3], fileName, place + ".bbox") - 1;
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  }

  // Reads annotation (at place) into the file's regions when it belongs to imageId.
  void readAnnotation(const json& annotation, const std::string& place, std::int64_t imageId,
                      const std::map<std::int64_t, std::string>& categories) {
    if (!annotation.is_object()) fail(fileName, place, "not an object");
    if (wholeMember(annotation, "image_id", fileName, place) != imageId) return;
    const auto crowd = annotation.find("iscrowd");
    if (crowd != annotation.end() && *crowd == 1) {
      countUnread(file.unread, "iscrowd annotation");
      return;
    }
    const std::int64_t category = wholeMember(annotation, "category_id", fileName, place);
    const auto name = categories.find(category);
    if (name == categories.end())
      fail(fileName, place + ".category_id", std::to_string(category) + " is no category");
    Region region;
    region.element = name->second;
    const RegionClass regionClass = options.rules.kinds.count(name->second)
                                        ? classOf(options.rules, name->second, "")
                                        : RegionClass::kText;
    if (regionClass == RegionClass::kLeftOut) {
      countUnread(file.unread, name->second);
      return;
    }
    region.label = regionClass == RegionClass::kText ? kTextLabel : kNonTextLabel;
    if (const auto id = annotation.find("id"); id != annotation.end() && !id->is_null())
      region.id = id->is_string() ? id->get<std::string>() : id->dump();
    region.contour = outline(annotation, place);
    if (const auto score = annotation.find("score"); score != annotation.end()) {
      if (!score->is_number() || !std::isfinite(score->get<double>()))
        fail(fileName, place + ".score", "not a number");
      region.score = score->get<double>();
    }
    file.regions.push_back(std::move(region));
  }

  // The image of images (the file's "images") that the options select.
  const json& selectImage(const json& images) {
    if (!images.is_array()) fail(fileName, "images", "not a list");
    const std::string& wanted = options.cocoImage;
    for (std::size_t i = 0; i < images.size(); ++i) {
      const json& image = images[i];
      const std::string place = indexed("images", i);
      if (!image.is_object()) fail(fileName, place, "not an object");
      const std::int64_t id = wholeMember(image, "id", fileName, place);
      if (wanted.empty() && options.cocoGroundTruth) {
        if (id == options.cocoGroundTruth->imageId) return image;
        continue;
      }
      if (wanted.empty()) {
        if (images.size() != 1)
          throw std::runtime_error(fileName + ": " + std::to_string(images.size()) +
                                   " images: name one with --coco-image (its file_name or id)");
        return image;
      }
      const auto name = image.find("file_name");
      const std::string fileNameText =
          name != image.end() && name->is_string() ? name->get<std::string>() : "";
      const std::size_t slash = fileNameText.find_last_of('/');
      if (wanted == std::to_string(id) || wanted == fileNameText ||
          (slash != std::string::npos && wanted == fileNameText.substr(slash + 1)))
        return image;
    }
    if (!wanted.empty())
      throw std::runtime_error(fileName + ": no image \"" + wanted + "\" (by file_name or id)");
    if (options.cocoGroundTruth)
      throw std::runtime_error(fileName + ": no image of id " +
                               std::to_string(options.cocoGroundTruth->imageId) +
                               ", the ground truth's");
    throw std::runtime_error(fileName + ": no image in \"images\"");
  }

  void readDataset(const json& root) {
    for (const char* key : {"images", "annotations", "categories"})
      if (!root.contains(key))
        throw std::runtime_error(fileName + ": JSON but no COCO file: no \"" + key +
                                 "\" (a COCO file holds \"images\", \"annotations\" and "
                                 "\"categories\", or is a list of detections)");
    CocoPage page;
    const json& categories = root["categories"];
    if (!categories.is_array()) fail(fileName, "categories", "not a list");
    for (std::size_t c = 0; c < categories.size(); ++c) {
      const std::string place = indexed("categories", c);
      if (!categories[c].is_object()) fail(fileName, place, "not an object");
      const std::int64_t id = wholeMember(categories[c], "id", fileName, place);
      const auto name = categories[c].find("name");
      if (name == categories[c].end() || !name->is_string())
        fail(fileName, place + ".name", "not a text");
      page.categories[id] = name->get<std::string>();
    }
    const json& image = selectImage(root["images"]);
    page.imageId = image["id"].get<std::int64_t>();
    if (const auto name = image.find("file_name"); name != image.end() && name->is_string())
      page.imageName = name->get<std::string>();
    const auto width = image.find("width"), height = image.find("height");
    if (width != image.end() && height != image.end() && width->is_number_integer() &&
        height->is_number_integer())
      file.imageSize = cv::Size(width->get<int>(), height->get<int>());
    readAnnotations(root["annotations"], "annotations", page.imageId, page.categories);
    file.coco = std::move(page);
  }

  void readAnnotations(const json& annotations, const std::string& list, std::int64_t imageId,
                       const std::map<std::int64_t, std::string>& categories) {
    if (!annotations.is_array()) fail(fileName, list.empty() ? "the file" : list, "not a list");
    for (std::size_t a = 0; a < annotations.size(); ++a)
      readAnnotation(annotations[a], indexed(list, a), imageId, categories);
  }
};

}  // namespace

bool isJsonText(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && (text[first] == '{' || text[first] == '[');
}

RegionFile readCocoFile(const std::string& text, const std::string& fileName,
                        const ReadOptions& options) {
  if (options.level != RegionLevel::kRegions)
    throw std::runtime_error(fileName + ": a COCO file holds regions only; it is not read at " +
                             "--level " + levelName(options.level));
  json root;
  try {
    root = json::parse(text);
  } catch (const json::parse_error& e) {
    // Without the library's "[json.exception.parse_error.101] ".
    const std::string what = e.what();
    const std::size_t end = what.find("] ");
    throw std::runtime_error(
        fileName + ": not JSON: " + (end == std::string::npos ? what : what.substr(end + 2)));
  }
  CocoReader reader{fileName, options, {}, {}, {}};
  reader.file.format = "COCO";
  if (root.is_object()) {
    reader.readDataset(root);
  } else {
    if (!options.cocoGroundTruth)
      throw std::runtime_error(fileName +
                               ": a list of detections names its categories and images by id "
                               "only: give a COCO ground truth");
    reader.readAnnotations(root, "", options.cocoGroundTruth->imageId,
                           options.cocoGroundTruth->categories);
    reader.file.coco = options.cocoGroundTruth;
  }
  if (!reader.firstFraction.empty())
    reader.file.warnings.push_back(
        fileName +
        ": polygon coordinates with a decimal fraction are rounded half away from zero "
        "(the first, " +
        reader.firstFraction + ", in " + reader.fractionPlace + ")");
  return std::move(reader.file);
}

}  // namespace segscore
