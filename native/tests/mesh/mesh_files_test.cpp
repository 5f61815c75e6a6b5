/*
 * Checks write_manifest's JSON escaping of quotes, backslashes and control bytes, raw pass-through
 * of UTF-8 bytes, and "[]" for no entries.
 */
#include "mesh/mesh_export.h"

#include <gtest/gtest.h>

#include <string>

using namespace brakmor;

TEST(MeshExport, ManifestEscaping) {
    const std::string text = write_manifest({{7, std::string("a\"b\\c\b\t\n\f\r\x01\x1f\xc3\xa9", 14)}});
    EXPECT_EQ(text,
              "[{\"material_id\":7,\"obj_path\":\"a\\\"b\\\\c\\b\\t\\n\\f\\r\\u0001\\u001f\xc3\xa9\"}]");
    EXPECT_EQ(write_manifest({}), "[]");
}
