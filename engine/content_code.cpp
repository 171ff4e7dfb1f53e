#include "engine/content_code.h"

#include <ostream>
#include <utility>

namespace engine {

std::string_view CodeText(ContentCode code) {
  switch (code) {
    case ContentCode::kOk:
      return "success";
    case ContentCode::kPackageTruncated:
      return "truncated content package";
    case ContentCode::kPackageBadMagic:
      return "not a content package (bad magic)";
    case ContentCode::kPackageBadVersion:
      return "unsupported package version";
    case ContentCode::kPackageBadTable:
      return "broken package table";
    case ContentCode::kPackageUnknownObjectType:
      return "unknown object type in a package";
    case ContentCode::kPackageObjectOutOfRange:
      return "object beyond the end of the package";
    case ContentCode::kPackageObjectOverlap:
      return "objects that share bytes in the package";
    case ContentCode::kAnimationMalformed:
      return "animation asset not of its shape";
    case ContentCode::kManifestMalformed:
      return "not a manifest document";
    case ContentCode::kTemplateNotJson:
      return "object template is not valid JSON";
    case ContentCode::kTemplateMalformed:
      return "object template of the wrong shape";
    case ContentCode::kTemplateTooDeep:
      return "object template nests too deep";
    case ContentCode::kTemplateUnknownComponent:
      return "unknown component type in object template";
  }
  return "unknown content code";
}

std::ostream& operator<<(std::ostream& os, ContentCode code) {
  return os << static_cast<int>(code) << " (" << CodeText(code) << ")";
}

}  // namespace engine
