# Writes the site's service worker (gui/web/service_worker.js.in) with the list of the
# site's files and a version made from their contents, so that every build that changes a
# file has a cache of its own. Run by the build once the site's files are made:
#   cmake -DSITE=<site dir> -DFILES=<names below it, comma-separated> -DTEMPLATE=<.in> -P site_version.cmake
string(REPLACE "," ";" FILES "${FILES}")
set(digest "")
set(quoted "'./'")
foreach(name IN LISTS FILES)
  file(SHA256 "${SITE}/${name}" one)
  string(APPEND digest "${name} ${one}\n")
  string(APPEND quoted ", '${name}'")
endforeach()
string(SHA256 version "${digest}")
string(SUBSTRING "${version}" 0 16 GLIMPWATCH_SITE_VERSION)
set(GLIMPWATCH_SITE_FILES "${quoted}")
configure_file("${TEMPLATE}" "${SITE}/service_worker.js" @ONLY)
