#include "images/codecs_module.h"

#include "images/library_messages.h"

#include <dlfcn.h>
#include <mutex>
#include <stdexcept>

namespace segscore {

namespace {

// cv::imread(const std::string&, int) as the module exports it (the Itanium C++ name that g++
// and clang both give it with libstdc++'s strings).
constexpr const char* kImread =
    "_ZN2cv6imreadERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEi";

using Imread = cv::Mat (*)(const std::string&, int);
constexpr int kImreadColor = 1;  // cv::IMREAD_COLOR, whose header belongs to the module

struct Module {
  Imread imread = nullptr;
  std::string failure;
};

const Module& module() {
  static Module loaded;
  static std::once_flag once;
  std::call_once(once, [] {
    void* handle = dlopen(SEGSCORE_IMGCODECS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* reason = dlerror();
      loaded.failure = reason != nullptr ? reason : "not found";
      return;
    }
    loaded.imread = reinterpret_cast<Imread>(dlsym(handle, kImread));
    if (loaded.imread == nullptr) loaded.failure = "it has no cv::imread";
  });
  return loaded;
}

}  // namespace

const char* codecsModuleName() { return SEGSCORE_IMGCODECS_LIBRARY; }

cv::Mat imreadThroughCodecsModule(const std::string& path, std::string& messages) {
  const Module& codecs = module();
  if (codecs.imread == nullptr)
    throw std::runtime_error(std::string("the image codecs module (") + codecsModuleName() +
                             ") cannot be loaded: " + codecs.failure);
  cv::Mat image;
  messages = captureLibraryMessages([&] { image = codecs.imread(path, kImreadColor); });
  return image;
}

}  // namespace segscore
