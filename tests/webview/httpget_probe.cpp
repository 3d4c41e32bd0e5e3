// SPDX-License-Identifier: GPL-3.0-or-later
// One GET as the panel makes it, and what it cost this process: for trying the HTTP client against
// a server that misbehaves (tests/webview/chunkflood.py sends endless chunk framing).
//
// Usage: httpget_probe URL [deadline-ms]   (default 10000, the panel's)
// Prints how the exchange ended, the body's size, the wall time and the process's processor time.
#include "webview/HttpGet.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <ctime>

using webview::HttpGet;

namespace {

double processCpuSeconds() {
    return double(std::clock()) / CLOCKS_PER_SEC;
}

const char* failureName(HttpGet::Failure failure) {
    switch (failure) {
    case HttpGet::Failure::None:
        return "none";
    case HttpGet::Failure::Unreachable:
        return "unreachable";
    case HttpGet::Failure::TimedOut:
        return "timed out";
    case HttpGet::Failure::TooLarge:
        return "too large";
    case HttpGet::Failure::Truncated:
        return "truncated";
    case HttpGet::Failure::Malformed:
        return "malformed";
    }
    return "?";
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: httpget_probe URL [deadline-ms]\n");
        return 2;
    }
    const int deadlineMs = args.size() > 2 ? args[2].toInt() : 10000;
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = processCpuSeconds();
    HttpGet get(QUrl(args[1]), 1024 * 1024, deadlineMs);
    QObject::connect(&get, &HttpGet::finished, &app, &QCoreApplication::quit);
    app.exec();
    std::printf("failure: %s, status %d, body %lld bytes, wall %.2f s, cpu %.2f s\n",
                failureName(get.failure()), get.status(), qlonglong(get.body().size()),
                wall.elapsed() / 1000.0, processCpuSeconds() - cpu0);
    return 0;
}
