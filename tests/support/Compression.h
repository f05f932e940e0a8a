#pragma once
// Compressed bodies for fake servers that send Content-Encoding gzip or deflate.
#include <QByteArray>

namespace testsupport {
QByteArray gzipped(const QByteArray& data);
// A zlib stream (what "deflate" names), or with bare = true the deflate data without its wrapper.
QByteArray deflated(const QByteArray& data, bool bare = false);
// Text that compresses only about threefold, so a part of its compressed form unpacks to a part of it.
QByteArray numberedLines(int count);
} // namespace testsupport
