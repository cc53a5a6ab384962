// Writes the coastline map e0.mp1 from a TopoJSON land layer (Natural Earth
// through the world-atlas package): every land outline is projected onto the
// 400 x 400 page the way the map reader projects, cut where it leaves the
// page, simplified in page pixels and written as pieces of map points (first
// latitude, then longitude), each piece ended by a pen-up line. The 5000 data
// lines go to the longest pieces first.
//
//   make_map <land TopoJSON> <output map> [<preview PNG>]
//
// It then reads its own output back with the program's map reader, reports
// how many pixels the map draws, and writes that count into the header.

#include "coastline_reader.h"
#include "simulation.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kPage = 400;
// Points on a cut lie this far inside the page edge, so that the rounding of
// the written decimals cannot carry them off the page.
constexpr double kEdgeInset = 0.05;
// Douglas-Peucker tolerance in pixels: a point within this distance of the
// line between its neighbours adds nothing a reader could see.
constexpr double kTolerance = 0.45;
// Pieces smaller than this across (in pixels) are left out: a dot or two.
constexpr double kMinSpan = 1.5;

struct Pt {
    double x, y;  // page position: x column, y row counted upward
};

// Page position of a longitude and latitude, as the reader projects.
Pt toPage(double lon, double lat) { return {lon * 4.8 + 100, lat * 7.2 - 170}; }
double lonOf(const Pt& p) { return (p.x - 100) / 4.8; }
double latOf(const Pt& p) { return (p.y + 170) / 7.2; }

using Ring = std::vector<Pt>;
using Piece = std::vector<Pt>;

// The land rings of a TopoJSON topology's "land" object, in page positions.
std::vector<Ring> readLandRings(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_map: cannot open %s\n", qPrintable(path));
        std::exit(1);
    }
    const QJsonObject topo = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray scale = topo["transform"].toObject()["scale"].toArray();
    const QJsonArray translate = topo["transform"].toObject()["translate"].toArray();
    const double sx = scale[0].toDouble(), sy = scale[1].toDouble();
    const double tx = translate[0].toDouble(), ty = translate[1].toDouble();

    // Arcs are delta-encoded quantized positions.
    std::vector<Ring> arcs;
    for (const QJsonValue& arcValue : topo["arcs"].toArray()) {
        Ring arc;
        double qx = 0, qy = 0;
        for (const QJsonValue& d : arcValue.toArray()) {
            qx += d.toArray()[0].toDouble();
            qy += d.toArray()[1].toDouble();
            arc.push_back(toPage(qx * sx + tx, qy * sy + ty));
        }
        arcs.push_back(arc);
    }
    if (arcs.empty()) {
        std::fprintf(stderr, "make_map: %s holds no arcs\n", qPrintable(path));
        std::exit(1);
    }

    // A ring joins its arcs; index ~i is arc i reversed; joints are shared.
    const auto ringOf = [&arcs](const QJsonArray& indexes) {
        Ring ring;
        for (const QJsonValue& v : indexes) {
            const int i = v.toInt();
            Ring arc = arcs.at(static_cast<size_t>(i < 0 ? ~i : i));
            if (i < 0)
                std::reverse(arc.begin(), arc.end());
            ring.insert(ring.end(), arc.begin() + (ring.empty() ? 0 : 1), arc.end());
        }
        return ring;
    };
    std::vector<Ring> rings;
    for (const QJsonValue& g : topo["objects"].toObject()["land"].toObject()["geometries"].toArray()) {
        const QJsonObject geometry = g.toObject();
        QJsonArray polygons = geometry["arcs"].toArray();
        if (geometry["type"].toString() == "Polygon")
            polygons = QJsonArray{polygons};
        for (const QJsonValue& polygon : polygons)
            for (const QJsonValue& ring : polygon.toArray())
                rings.push_back(ringOf(ring.toArray()));
    }
    return rings;
}

bool inside(const Pt& p)
{
    return p.x >= kEdgeInset && p.x <= kPage - kEdgeInset && p.y >= kEdgeInset && p.y <= kPage - kEdgeInset;
}

// Cuts a closed ring to the page: the parts inside, each a piece that ends
// where the ring leaves the page; a ring wholly inside stays closed.
std::vector<Piece> clipRing(Ring ring)
{
    std::vector<Piece> pieces;
    if (ring.size() < 2)
        return pieces;
    // Start at a point off the page, so no piece is split at the ring's start.
    const auto off = std::find_if(ring.begin(), ring.end(), [](const Pt& p) { return !inside(p); });
    if (off == ring.end())
        return {ring};
    ring.pop_back();  // the closing point repeats the first
    std::rotate(ring.begin(), off, ring.end());
    ring.push_back(ring.front());

    const double lo = kEdgeInset, hi = kPage - kEdgeInset;
    Piece current;
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        const Pt a = ring[i], b = ring[i + 1];
        // Liang-Barsky: the part t0..t1 of a->b that lies inside.
        double t0 = 0, t1 = 1;
        const double dx = b.x - a.x, dy = b.y - a.y;
        bool visible = true;
        for (const auto& [p, q] : {std::pair{-dx, a.x - lo}, {dx, hi - a.x}, {-dy, a.y - lo}, {dy, hi - a.y}}) {
            if (p == 0) {
                visible = visible && q >= 0;
            } else if (const double t = q / p; p < 0) {
                t0 = std::max(t0, t);
            } else {
                t1 = std::min(t1, t);
            }
        }
        // A ring that runs along the date line jumps from one end of the
        // world to the other: no coast is drawn across the page there.
        const bool wrapsAround = std::abs(dx) > 180 * 4.8 / 2;
        if (!visible || t0 > t1 || wrapsAround) {
            if (!current.empty())
                pieces.push_back(current);
            current.clear();
            continue;
        }
        if (t0 > 0 || current.empty()) {
            if (!current.empty())
                pieces.push_back(current);
            current = {{a.x + t0 * dx, a.y + t0 * dy}};
        }
        current.push_back({a.x + t1 * dx, a.y + t1 * dy});
        if (t1 < 1) {
            pieces.push_back(current);
            current.clear();
        }
    }
    if (!current.empty())
        pieces.push_back(current);
    return pieces;
}

double distanceToSegment(const Pt& p, const Pt& a, const Pt& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Marks the points of piece[first..last] that Douglas-Peucker keeps.
void douglasPeucker(const Piece& piece, size_t first, size_t last, std::vector<bool>& keep)
{
    if (last <= first + 1)
        return;
    size_t worst = first;
    double worstDistance = -1;
    for (size_t i = first + 1; i < last; ++i) {
        const double d = distanceToSegment(piece[i], piece[first], piece[last]);
        if (d > worstDistance) {
            worstDistance = d;
            worst = i;
        }
    }
    if (worstDistance <= kTolerance)
        return;
    keep[worst] = true;
    douglasPeucker(piece, first, worst, keep);
    douglasPeucker(piece, worst, last, keep);
}

int32_t pixelOf(double v) { return static_cast<int32_t>(v); }

// The piece with what adds nothing on the page left out.
Piece simplify(const Piece& piece)
{
    std::vector<bool> keep(piece.size(), false);
    keep.front() = keep.back() = true;
    // A closed ring is split at its point farthest from the start, or its
    // ends would meet in a single degenerate segment.
    size_t far = 0;
    double farDistance = 0;
    for (size_t i = 0; i < piece.size(); ++i) {
        const double d = std::hypot(piece[i].x - piece[0].x, piece[i].y - piece[0].y);
        if (d > farDistance) {
            farDistance = d;
            far = i;
        }
    }
    keep[far] = true;
    douglasPeucker(piece, 0, far, keep);
    douglasPeucker(piece, far, piece.size() - 1, keep);

    Piece out;
    for (size_t i = 0; i < piece.size(); ++i) {
        if (!keep[i])
            continue;
        // A point on the pixel of the point before it adds nothing, but the
        // last point stays: it closes a ring or reaches the page edge.
        const bool samePixel = !out.empty() && pixelOf(piece[i].x) == pixelOf(out.back().x) &&
                               pixelOf(piece[i].y) == pixelOf(out.back().y);
        if (samePixel && i + 1 < piece.size())
            continue;
        if (samePixel)
            out.back() = piece[i];
        else
            out.push_back(piece[i]);
    }
    return out;
}

double span(const Piece& piece)
{
    double x0 = piece[0].x, x1 = x0, y0 = piece[0].y, y1 = y0;
    for (const Pt& p : piece) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return std::max(x1 - x0, y1 - y0);
}

double length(const Piece& piece)
{
    double sum = 0;
    for (size_t i = 1; i < piece.size(); ++i)
        sum += std::hypot(piece[i].x - piece[i - 1].x, piece[i].y - piece[i - 1].y);
    return sum;
}

std::string pointLine(const Pt& p)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f %.3f", latOf(p), lonOf(p));
    return text;
}

// True when the written line reads back as a map point on the page.
bool readsOnPage(const std::string& line, const RowTable& page)
{
    float a, b;
    int32_t x, y;
    return std::sscanf(line.c_str(), "%f %f", &a, &b) == 2 && MapPixelOnPage(ProjectMapPoint(a, b), page, x, y);
}

void writePreview(const std::vector<uint8_t>& page, const char* path)
{
    QImage image(kPage, kPage, QImage::Format_RGB32);
    for (int y = 0; y < kPage; ++y)
        for (int x = 0; x < kPage; ++x)
            image.setPixel(x, kPage - 1 - y, page[static_cast<size_t>(y) * kPage + x] == kCoastCode
                                                 ? qRgb(90, 255, 80)
                                                 : qRgb(6, 12, 10));
    if (!image.save(path)) {
        std::fprintf(stderr, "make_map: cannot write %s\n", path);
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <land TopoJSON> <output map> [<preview PNG>]\n", argv[0]);
        return 2;
    }
    std::vector<Piece> pieces;
    for (const Ring& ring : readLandRings(argv[1]))
        for (const Piece& piece : clipRing(ring))
            if (Piece simple = simplify(piece); simple.size() >= 2 && span(simple) >= kMinSpan)
                pieces.push_back(std::move(simple));
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Piece& a, const Piece& b) { return length(a) > length(b); });

    std::vector<uint8_t> pixels(kPage * kPage, 0);
    const RowTable page(pixels.data(), kPage, kPage);
    std::string data;
    int lines = 0, used = 0;
    for (const Piece& piece : pieces) {
        if (lines + static_cast<int>(piece.size()) + 1 > kMapDataLines)
            continue;  // a shorter piece may still fit
        for (const Pt& p : piece) {
            const std::string line = pointLine(p);
            if (!readsOnPage(line, page)) {
                std::fprintf(stderr, "make_map: %s would lie off the page\n", line.c_str());
                return 1;
            }
            data += line + "\n";
        }
        data += "\n";
        lines += static_cast<int>(piece.size()) + 1;
        ++used;
    }

    // The reader skips the header whatever it holds, so the pixel count is
    // the same with and without it.
    DrawCoastline(std::string(kMapHeaderLines, '\n') + data, page);
    const long drawn = std::count(pixels.begin(), pixels.end(), static_cast<uint8_t>(kCoastCode));

    const std::vector<std::string> about = {
        "# e0.mp1: the coastline map of Tarnscope's radar display.",
        "#",
        "# Lines 0 to 1999 are this header; the map reader skips them. From line 2000",
        "# on, each line is a map point, latitude then longitude in degrees, or an",
        "# empty line that ends a piece of coastline. The page covers latitudes",
        "# from about 23.5 to 79.2 and longitudes from about -21 to 62.5.",
        "#",
        "# Source: Natural Earth land polygons, 1:10m, version 4.1.0, from the npm",
        "# package world-atlas 2.0.2 (land-10m.json). Natural Earth is in the public",
        "# domain; the package is under the ISC licence.",
        "#",
        "# Made by tools/make_map.sh (tools/make_map.cpp): outlines cut at the page",
        "# edge and simplified in page pixels, longest pieces first.",
        "#   pieces: " + std::to_string(used) + " of " + std::to_string(pieces.size()),
        "#   data lines: " + std::to_string(lines),
        "#   pixels drawn: " + std::to_string(drawn),
    };
    std::ofstream out(argv[2], std::ios::binary);
    for (int i = 0; i < kMapHeaderLines; ++i)
        out << (i < static_cast<int>(about.size()) ? about[static_cast<size_t>(i)] : "#") << "\n";
    out << data;
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_map: cannot write %s\n", argv[2]);
        return 1;
    }
    if (argc == 4)
        writePreview(pixels, argv[3]);
    std::printf("%s: %d pieces of %zu, %d data lines, %ld pixels drawn\n", argv[2], used, pieces.size(), lines,
                drawn);
    return 0;
}
