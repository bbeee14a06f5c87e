// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/UriList.h"

namespace veldran {
namespace {

using Names = std::vector<std::string>;

TEST(FileDropList, LocalFilesOnlyDecodedToBytes) {
    struct Case {
        const char* name;
        std::string list;
        Names expected;
    };
    const Case cases[] = {
        {"crlf lines", "file:///tmp/a%20b\r\nfile:///tmp/%FF\r\n", {"/tmp/a b", "/tmp/\xFF"}},
        {"lf lines, no final newline", "file:///x\nfile:///y", {"/x", "/y"}},
        {"comments and blank lines", "# from a file manager\r\n\r\nfile:///a\r\n", {"/a"}},
        {"localhost in any case", "file://localhost/a\r\nfile://LocalHost/b\r\n", {"/a", "/b"}},
        {"no authority", "file:/a/b\r\n", {"/a/b"}},
        {"scheme in capitals", "FILE:///a\r\n", {"/a"}},
        {"remote host", "file://server/share/a\r\n", {}},
        {"other schemes", "http://example.org/a\r\nsmb://h/a\r\n", {}},
        {"NUL refused, the rest kept", "file:///a%00b\r\nfile:///c\r\n", {"/c"}},
        {"bad escapes kept as they are", "file:///a%zz%4\r\n", {"/a%zz%4"}},
        {"escaped slash, query and fragment",
         "file:///a%2Fb%3F%23\r\nfile:///c?q#f\r\n",
         {"/a/b?#", "/c"}},
        {"UTF-8 escapes stay bytes", "file:///%E3%81%82\r\n", {"/\xE3\x81\x82"}},
        {"raw bytes pass through", "file:///\x82\xA0\r\n", {"/\x82\xA0"}},
        {"host without a path", "file://localhost\r\n", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(localFilesFromUriList(c.list), c.expected);
    }
}

}  // namespace
}  // namespace veldran
