// The failure codes of the engine's content packages: the package file (engine/package_format.h),
// the manifest document (engine/asset_bundle_manifest.h) and object templates
// (engine/object_template.h) and animation assets (engine/animator.h). 0 is success. A failure is
// an engine::Status with one of these codes and a message that names what is wrong in the data at
// hand ("bad entry 3", "unknown component type \"Missing\" in object template \"p\""). Plain values
// and functions; any thread.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "engine/result.h"

namespace engine {

enum class ContentCode : int {
  kOk = 0,
  kPackageTruncated = 1,           // the header or the table is cut short
  kPackageBadMagic = 2,            // not a content package (also a wrongly scrambled first byte)
  kPackageBadVersion = 3,          // a package version this reader does not know
  kPackageBadTable = 4,            // the table's name, scene list or entries do not fit the table
  kPackageUnknownObjectType = 5,   // an object of a type this reader does not know
  kPackageObjectOutOfRange = 6,    // an object ends beyond the end of the package
  kManifestMalformed = 7,          // the manifest text is not a manifest document
  kTemplateNotJson = 8,            // an object template's text is not valid JSON
  kTemplateMalformed = 9,          // an object template is not of the template's shape
  kTemplateTooDeep = 10,           // children nest deeper than ObjectTemplate::kMaxDepth
  kTemplateUnknownComponent = 11,  // a component type the component factory does not know
  kPackageObjectOverlap = 12,      // two objects of a package repeat or overlap in its bytes
  kAnimationMalformed = 13,        // an animation clip or animator controller is not of its shape
};

// The text of a code ("truncated content package", ...); "unknown content code" for others.
std::string_view CodeText(ContentCode code);

// Writes the code's number and text, for logs and test failures.
std::ostream& operator<<(std::ostream& os, ContentCode code);

}  // namespace engine
