// The digest an update package is checked against besides its readme. The readme (size and
// CRC-32) comes from the same folder as the package, so it only tells a damaged download from a
// good one; a package carries scripts, so it must also be vouched for by something the client
// trusts from elsewhere: the update-control document, fetched over HTTPS from the HTTP server,
// may give the SHA-256 of each step's archive as the optional attribute "sha256" of its
// "res_info" (64 hex digits), beside "from_version" and "to_version":
//
//   <res_info from_version="10000000" to_version="10000001" sha256="9f86d0...0a08"/>
//
// The rule (TrustArchive): a step whose "res_info" gives a digest is installed only when the
// archive's SHA-256 equals it; a step without one is installed only when its archive was fetched
// over HTTPS (then the transport vouches for it as it does for the document). Documents without
// the attribute keep working over HTTPS, and older clients ignore it.
//
// Main thread only (the document is the service manager's: the last update-control document that
// loaded, whose text it keeps in the settings as "QN.UpdateCtrlRes").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "update/update_documents.h"

namespace update {

// The "sha256" of the first "res_info" of "resource_version" whose "from_version" reads as
// fromVersion, lower-case; none when the step or the attribute is missing (an attribute that is
// not 64 hex digits counts as given and matches no archive).
std::optional<std::string> TrustedPackageDigest(const UpdateControl& control, int fromVersion);
// The same over the document the service manager loaded last (the one it keeps in the settings);
// none without one.
std::optional<std::string> TrustedPackageDigest(int fromVersion);

// The SHA-256 of the whole file as 64 lower-case hex digits; none when it cannot be read.
std::optional<std::string> FileSha256(const std::string& path);

// Whether the archive at `path`, fetched from `url` for the step from `fromVersion`, may be
// unpacked by the rule above (the document is the one the service manager kept). Logs why not.
bool TrustArchive(const std::string& path, const std::string& url, int fromVersion);

}  // namespace update
