/*
 * Looks up bundled data under the /tamrisk/ prefix; a failed lookup gives an empty pointer.
 */
#include "widgets/resources.h"

#include <gio/gio.h>
#include <string>

GBytesPtr FindResource(const char* name)
{
    const std::string path = std::string("/tamrisk/") + name;
    return GBytesPtr(g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
}
