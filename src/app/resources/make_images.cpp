// Draws the program's images (button glyphs, progress pictures, the icon) and writes
// them as PNG files into the folder given on the command line. The PNGs are kept in
// the repository; run `qor-make-images src/app/resources/images` after changing a
// drawing here.
// `qor-make-images --icons FOLDER SIZE...` draws the utility's icon in each size as
// FOLDER/<SIZE>x<SIZE>/apps/qor-utility.png, the icon theme's layout: the build does
// it for the installed icons. The Windows icon (qor-utility.ico, the same drawing in the
// sizes Windows asks for) is written with the PNGs.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string_view>

namespace {

using TDraw = std::function<void(QPainter&, const QRectF&, bool enabled)>;

// Keeps the colour when enabled; otherwise maps its grey value g (0 to 255) to a light grey from
// 150 to 192, so black gives 150,150,150 and white gives 192,192,192, and every disabled glyph
// loses its hue while dark parts stay slightly darker than light ones.
QColor Ink(bool enabled, QColor c) {
  if (enabled)
    return c;
  const int g = qGray(c.rgb());
  return QColor(150 + g / 6, 150 + g / 6, 150 + g / 6);
}

// A fully transparent ARGB32 canvas, so everything outside the drawn shapes stays see-through in
// the PNG.
QImage Canvas(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  return img;
}

// A glyph strip: the normal glyph, then the disabled one, side by side.
QImage GlyphStrip(int size, const TDraw& draw) {
  // The strip is twice as wide as it is high: the normal glyph fills the left square and the
  // disabled one the right square, both drawn by the same function with only the enabled flag
  // changed.
  QImage img = Canvas(size * 2, size);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p, QRectF(0, 0, size, size), true);
  draw(p, QRectF(size, 0, size, size), false);
  return img;
}

// One square image drawn in its enabled form; used for pictures that have no disabled state.
QImage Single(int size, const TDraw& draw) {
  QImage img = Canvas(size, size);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p, QRectF(0, 0, size, size), true);
  return img;
}

// Gear outline from 16 arcless segments of pi/8 each: even segments sit on the outer radius R
// (tooth tops), odd ones on the inner radius rIn (gaps), and the lineTo between them draws the
// tooth flanks; at 24 pixels R is about 10.1, rIn 7.2 and the hole radius 3.1.
void Gear(QPainter& p, const QRectF& r, bool en) {
  const QPointF c = r.center();
  const double R = r.width() * 0.42, rIn = r.width() * 0.30, hole = r.width() * 0.13;
  QPainterPath path;
  const int teeth = 8;
  for (int i = 0; i < teeth * 2; ++i) {
    // Segment i spans from (i - 0.5) to (i + 0.5) times pi/8, so the 16 segments cover the full
    // circle and the first tooth is centred on the positive x direction.
    const double a0 = (i - 0.5) * M_PI / teeth, a1 = (i + 0.5) * M_PI / teeth;
    const double rad = (i % 2 == 0) ? R : rIn;
    const QPointF p0(c.x() + rad * std::cos(a0), c.y() + rad * std::sin(a0));
    const QPointF p1(c.x() + rad * std::cos(a1), c.y() + rad * std::sin(a1));
    // The first point starts the subpath; every later one continues it, so the whole outline is
    // one closed polygon.
    if (i == 0)
      path.moveTo(p0);
    else
      path.lineTo(p0);
    path.lineTo(p1);
  }
  path.closeSubpath();
  // The hole is a second subpath; with the path's default odd-even fill it stays empty instead of
  // being filled by the brush.
  path.addEllipse(c, hole, hole);
  // The pen scales with the glyph, one pixel wide at 24 pixels.
  p.setPen(QPen(Ink(en, QColor(40, 50, 70)), r.width() / 24.0));
  p.setBrush(Ink(en, QColor(120, 140, 170)));
  p.drawPath(path);
}

void Triangle(QPainter& p, const QRectF& r, bool en, bool right) {
  // Inset m is a quarter of the width (6 at 24 pixels); the vertical inset is 0.8 m so the
  // triangle is a little taller than wide.
  const double m = r.width() * 0.25;
  QPolygonF tri;
  if (right)
    tri << QPointF(r.left() + m, r.top() + m * 0.8) << QPointF(r.right() - m, r.center().y())
        << QPointF(r.left() + m, r.bottom() - m * 0.8);
  else
    tri << QPointF(r.right() - m, r.top() + m * 0.8) << QPointF(r.left() + m, r.center().y())
        << QPointF(r.right() - m, r.bottom() - m * 0.8);
  p.setPen(QPen(Ink(en, QColor(30, 60, 110)), 1.2));
  p.setBrush(Ink(en, QColor(70, 120, 200)));
  p.drawPolygon(tri);
}

void Start(QPainter& p, const QRectF& r, bool en) {
  // A 2-pixel margin on each side, then the play triangle is set inside the remaining square by
  // fractions of it.
  QRectF t = r.adjusted(2, 2, -2, -2);
  QPolygonF tri;
  tri << QPointF(t.left() + t.width() * 0.22, t.top() + t.height() * 0.12)
      << QPointF(t.right() - t.width() * 0.12, t.center().y())
      << QPointF(t.left() + t.width() * 0.22, t.bottom() - t.height() * 0.12);
  p.setPen(QPen(Ink(en, QColor(20, 100, 30)), 1.2));
  p.setBrush(Ink(en, QColor(60, 180, 70)));
  p.drawPolygon(tri);
}

void Stop(QPainter& p, const QRectF& r, bool en) {
  // Inset by a fifth of the size on each side, leaving a centred square three fifths wide (14.4 at
  // 24 pixels).
  const QRectF s =
      r.adjusted(r.width() * 0.2, r.height() * 0.2, -r.width() * 0.2, -r.height() * 0.2);
  p.setPen(QPen(Ink(en, QColor(120, 20, 20)), 1.2));
  p.setBrush(Ink(en, QColor(210, 50, 50)));
  p.drawRoundedRect(s, 2, 2);
}

void PlusMinus(QPainter& p, const QRectF& r, bool en, bool plus) {
  const QPointF c = r.center();
  // Bar half-length a and thickness w are fractions of the width; at 24 pixels a bar is about 15.4
  // long and 3.8 thick.
  const double a = r.width() * 0.32, w = r.width() * 0.16;
  p.setPen(Qt::NoPen);
  p.setBrush(Ink(en, QColor(40, 70, 130)));
  p.drawRect(QRectF(c.x() - a, c.y() - w / 2, 2 * a, w));
  // Minus is only the horizontal bar; plus adds the vertical one of the same size over it, with no
  // pen so the overlap shows no seam.
  if (plus)
    p.drawRect(QRectF(c.x() - w / 2, c.y() - a, w, 2 * a));
}

void Save(QPainter& p, const QRectF& r, bool en) {
  // A 3-pixel inset, then the label and shutter rectangles are placed by fractions of that body.
  const QRectF b = r.adjusted(3, 3, -3, -3);
  p.setPen(QPen(Ink(en, QColor(20, 40, 80)), 1));
  p.setBrush(Ink(en, QColor(60, 100, 170)));
  p.drawRoundedRect(b, 1.5, 1.5);
  p.setBrush(Ink(en, QColor(235, 240, 245)));
  // Upper rectangle: the shutter, 56 percent of the width, against the top edge.
  p.drawRect(QRectF(b.left() + b.width() * 0.22, b.top(), b.width() * 0.56, b.height() * 0.38));
  p.setBrush(Ink(en, QColor(200, 210, 225)));
  // Lower rectangle: the label, 64 percent of the width, reaching the bottom edge of the body.
  p.drawRect(QRectF(b.left() + b.width() * 0.18, b.top() + b.height() * 0.58, b.width() * 0.64,
                    b.height() * 0.42));
}

void Oscilloscope(QPainter& p, const QRectF& r, bool en) {
  // Fixed pixel insets sized for the 64-pixel image: at 64 the body is 58 by 50 and the screen
  // below 39 by 40, leaving the right strip for the two knobs.
  const QRectF body = r.adjusted(3, 8, -3, -6);
  // The case and screen ignore the enabled flag; only the trace goes through Ink.
  p.setPen(QPen(QColor(40, 45, 60), 2));
  p.setBrush(QColor(90, 100, 120));
  p.drawRoundedRect(body, 5, 5);
  const QRectF screen = body.adjusted(5, 5, -14, -5);
  p.setBrush(QColor(10, 40, 20));
  p.setPen(QPen(QColor(30, 30, 30), 1));
  p.drawRect(screen);
  p.setPen(QPen(QColor(40, 90, 50), 0.8));
  // Three grid lines each way at quarters of the screen; the screen edges themselves are the outer
  // frame.
  for (int i = 1; i < 4; ++i) {
    const double x = screen.left() + screen.width() * i / 4.0;
    const double y = screen.top() + screen.height() * i / 4.0;
    p.drawLine(QPointF(x, screen.top()), QPointF(x, screen.bottom()));
    p.drawLine(QPointF(screen.left(), y), QPointF(screen.right(), y));
  }
  // An echo: a decaying burst, then the surface echo.
  QPainterPath wave;
  const int n = 60;
  // Sampled at 61 points; at t = 0 the height is about 0.8 of the screen (the burst), it falls off
  // quickly and a bump of 0.6 peaks at t = 0.68, and y keeps 3 pixels free at the top and bottom.
  for (int i = 0; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    const double burst = std::exp(-t * 14) * 0.8;
    const double echo = 0.6 * std::exp(-std::pow((t - 0.68) * 14, 2));
    const double y = screen.bottom() - 3 - (burst + echo) * (screen.height() - 6);
    const QPointF pt(screen.left() + t * screen.width(), y);
    if (i == 0)
      wave.moveTo(pt);
    else
      wave.lineTo(pt);
  }
  p.setPen(QPen(Ink(en, QColor(90, 255, 120)), 1.8));
  p.setBrush(Qt::NoBrush);
  p.drawPath(wave);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 200, 210));
  // Two knobs on the right strip of the case, 12 pixels apart vertically.
  p.drawEllipse(QPointF(body.right() - 7, body.top() + 12), 3, 3);
  p.drawEllipse(QPointF(body.right() - 7, body.top() + 24), 3, 3);
}

void Tools(QPainter& p, const QRectF& r, bool en) {
  // A data sheet with a gear on it: configuration.
  const QRectF sheet = r.adjusted(8, 4, -16, -6);
  p.setPen(QPen(QColor(60, 60, 70), 1.5));
  p.setBrush(QColor(250, 250, 245));
  p.drawRect(sheet);
  p.setPen(QPen(QColor(120, 130, 150), 2));
  for (int i = 0; i < 6; ++i) {
    const double y = sheet.top() + 8 + i * 7;
    p.drawLine(QPointF(sheet.left() + 6, y), QPointF(sheet.right() - 6 - (i % 2) * 8, y));
  }
  // A 32-pixel gear 2 pixels inside the lower right corner, drawn last so it lies over the sheet.
  Gear(p, QRectF(r.right() - 34, r.bottom() - 34, 32, 32), en);
}

// A filled disc 2 pixels inside the square, outlined in a darker shade of its own fill colour.
void Ring(QPainter& p, const QRectF& r, QColor fill) {
  p.setPen(QPen(fill.darker(150), 1.5));
  p.setBrush(fill);
  p.drawEllipse(r.adjusted(2, 2, -2, -2));
}

// The message pictures ignore the enabled flag because they are only drawn through Single.
void MsgWork(QPainter& p, const QRectF& r, bool) {
  Ring(p, r, QColor(70, 130, 210));
  p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
  const QPointF c = r.center();
  // Clock hands from the centre: one up to 7 pixels below the top, one to the right, as offsets
  // tuned for the 32-pixel image.
  p.drawLine(c, QPointF(c.x(), r.top() + 7));
  p.drawLine(c, QPointF(r.right() - 9, c.y() + 3));
}

void MsgOk(QPainter& p, const QRectF& r, bool) {
  Ring(p, r, QColor(60, 170, 80));
  p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPolygonF tick;
  // A check mark as one polyline with round joins, so the corner at the bottom point is smooth.
  tick << QPointF(r.left() + 9, r.center().y() + 1) << QPointF(r.left() + 14, r.bottom() - 10)
       << QPointF(r.right() - 8, r.top() + 10);
  p.drawPolyline(tick);
}

void MsgError(QPainter& p, const QRectF& r, bool) {
  Ring(p, r, QColor(210, 60, 50));
  p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
  // The cross arms start 10.5 pixels in from each edge so they stay inside the 32-pixel ring.
  const double m = 10.5;
  p.drawLine(QPointF(r.left() + m, r.top() + m), QPointF(r.right() - m, r.bottom() - m));
  p.drawLine(QPointF(r.right() - m, r.top() + m), QPointF(r.left() + m, r.bottom() - m));
}

void Icon(QPainter& p, const QRectF& r, bool) {
  // A tank with a level and the sensor's sound cone on top.
  const double s = r.width();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 70, 120));
  p.drawRoundedRect(r.adjusted(s * 0.02, s * 0.02, -s * 0.02, -s * 0.02), s * 0.18, s * 0.18);
  const QRectF tank(s * 0.2, s * 0.3, s * 0.6, s * 0.58);
  p.setBrush(QColor(230, 236, 245));
  p.drawRect(tank);
  p.setBrush(QColor(60, 150, 230));
  // The liquid fills the lower 55 percent of the tank.
  p.drawRect(
      QRectF(tank.left(), tank.top() + tank.height() * 0.45, tank.width(), tank.height() * 0.55));
  p.setBrush(QColor(250, 190, 40));
  // The sensor block, centred horizontally, just above the tank.
  p.drawRect(QRectF(s * 0.42, s * 0.12, s * 0.16, s * 0.14));
  p.setPen(QPen(QColor(250, 190, 40), s * 0.025));
  p.setBrush(Qt::NoBrush);
  // Three arcs of growing width w below the sensor; angles are in sixteenths of a degree, so 200
  // to 340 degrees is the lower part of each ellipse, with flat ellipses 0.8 w high.
  for (int i = 1; i <= 3; ++i) {
    const double w = s * 0.08 * i;
    p.drawArc(QRectF(s * 0.5 - w, s * 0.26 + s * 0.05 * i - w * 0.4, 2 * w, w * 0.8), 200 * 16,
              140 * 16);
  }
}

// The configuration window's tool bar: a folder, a diskette, a sensor with an arrow
// out of it (read) or into it (write), and two arrows turning into each other (convert).
void Folder(QPainter& p, const QRectF& r, bool en) {
  const double s = r.width();
  const QPointF o = r.topLeft();
  // The pen width scales with the size: 1.33 pixels at 32 pixels.
  p.setPen(QPen(Ink(en, QColor(150, 110, 20)), s / 24.0));
  p.setBrush(Ink(en, QColor(240, 200, 90)));
  QPolygonF back;
  // Back panel with a tab: the top edge steps down from 0.22 to 0.30 of the height between x =
  // 0.38 and 0.45.
  back << o + QPointF(s * 0.08, s * 0.22) << o + QPointF(s * 0.38, s * 0.22)
       << o + QPointF(s * 0.45, s * 0.3) << o + QPointF(s * 0.9, s * 0.3)
       << o + QPointF(s * 0.9, s * 0.82) << o + QPointF(s * 0.08, s * 0.82);
  p.drawPolygon(back);
  p.setBrush(Ink(en, QColor(250, 220, 120)));
  QPolygonF front;
  // The front panel is a slanted quadrilateral drawn over the back, so the folder looks opened.
  front << o + QPointF(s * 0.08, s * 0.82) << o + QPointF(s * 0.2, s * 0.42)
        << o + QPointF(s * 0.98, s * 0.42) << o + QPointF(s * 0.9, s * 0.82);
  p.drawPolygon(front);
}

void Diskette(QPainter& p, const QRectF& r, bool en) {
  const double s = r.width();
  const QPointF o = r.topLeft();
  p.setPen(QPen(Ink(en, QColor(20, 40, 90)), s / 24.0));
  p.setBrush(Ink(en, QColor(50, 90, 170)));
  p.drawRoundedRect(QRectF(o + QPointF(s * 0.12, s * 0.12), QSizeF(s * 0.76, s * 0.76)), s * 0.06,
                    s * 0.06);
  p.setBrush(Ink(en, QColor(235, 240, 250)));
  // Shutter across the top, then its dark slot, then the label at the bottom, each drawn over the
  // body.
  p.drawRect(QRectF(o + QPointF(s * 0.26, s * 0.12), QSizeF(s * 0.48, s * 0.28)));
  p.setBrush(Ink(en, QColor(20, 40, 90)));
  p.drawRect(QRectF(o + QPointF(s * 0.56, s * 0.17), QSizeF(s * 0.1, s * 0.18)));
  p.setBrush(Ink(en, QColor(235, 240, 250)));
  p.drawRect(QRectF(o + QPointF(s * 0.24, s * 0.56), QSizeF(s * 0.52, s * 0.32)));
}

void SensorArrow(QPainter& p, const QRectF& r, bool en, bool up) {
  const double s = r.width();
  const QPointF o = r.topLeft();
  // The sensor: a box with a cone below it.
  p.setPen(QPen(Ink(en, QColor(40, 50, 70)), s / 24.0));
  p.setBrush(Ink(en, QColor(120, 140, 170)));
  p.drawRect(QRectF(o + QPointF(s * 0.08, s * 0.1), QSizeF(s * 0.4, s * 0.3)));
  QPolygonF cone;
  cone << o + QPointF(s * 0.16, s * 0.4) << o + QPointF(s * 0.4, s * 0.4)
       << o + QPointF(s * 0.46, s * 0.56) << o + QPointF(s * 0.1, s * 0.56);
  p.drawPolygon(cone);
  // The arrow between the sensor and the computer at the lower right.
  const QColor c = up ? QColor(200, 70, 40) : QColor(40, 150, 70);
  p.setBrush(Ink(en, QColor(230, 236, 245)));
  // The computer box in the lower right, which the arrow joins to the sensor.
  p.drawRect(QRectF(o + QPointF(s * 0.56, s * 0.6), QSizeF(s * 0.38, s * 0.28)));
  p.setPen(QPen(Ink(en, c), s / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const QPointF a = o + QPointF(s * 0.4, s * 0.3), b = o + QPointF(s * 0.72, s * 0.56);
  // Both directions use the same two end points a and b; only which one gets the head changes.
  const QPointF from = up ? b : a, to = up ? a : b;
  p.drawLine(from, to);
  // Unit vector d along the arrow and its perpendicular n: each head stroke goes back 0.16 s along
  // d and 0.1 s to one side of the tip.
  const QPointF d = (to - from) / std::hypot((to - from).x(), (to - from).y());
  const QPointF n(-d.y(), d.x());
  p.drawLine(to, to - d * s * 0.16 + n * s * 0.1);
  p.drawLine(to, to - d * s * 0.16 - n * s * 0.1);
}

void Convert(QPainter& p, const QRectF& r, bool en) {
  const double s = r.width();
  const QRectF box = r.adjusted(s * 0.18, s * 0.18, -s * 0.18, -s * 0.18);
  p.setBrush(Qt::NoBrush);
  for (int half = 0; half < 2; ++half) {
    const QColor c = half == 0 ? QColor(50, 90, 170) : QColor(40, 150, 70);
    p.setPen(QPen(Ink(en, c), s / 10.0, Qt::SolidLine, Qt::RoundCap));
    // Each half is a 130-degree arc, the first from 30 to 160 degrees and the second from 210 to
    // 340, so the two are point-symmetric about the centre.
    const int start = half == 0 ? 30 : 210;
    p.drawArc(box, start * 16, 130 * 16);
    // The arrow head sits at the arc's end angle; y is subtracted because Qt's angles run
    // counter-clockwise on a screen whose y grows downward.
    const double a = (start + 130) * M_PI / 180;
    const QPointF tip(box.center().x() + box.width() / 2 * std::cos(a),
                      box.center().y() - box.height() / 2 * std::sin(a));
    // tan is the direction the arc travels at its end (the derivative of cos a, -sin a) and n
    // points outward, so the head strokes go back along the arc and to either side of it.
    const QPointF tan(-std::sin(a), -std::cos(a));
    const QPointF n(std::cos(a), -std::sin(a));
    p.drawLine(tip, tip - tan * s * 0.14 + n * s * 0.1);
    p.drawLine(tip, tip - tan * s * 0.14 - n * s * 0.1);
  }
}

// An icon file of Windows: the directory, then each size as PNG (read since Vista).
bool WriteIco(const QString& path, std::initializer_list<int> sizes) {
  // The directory and the image data are built separately and written together, so each entry's
  // offset is known when the entry is appended.
  QByteArray dir, data;
  auto put16 = [](QByteArray& b, int v) { b.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
  auto put32 = [&](QByteArray& b, qint64 v) {
    put16(b, int(v & 0xffff));
    put16(b, int((v >> 16) & 0xffff));
  };
  // Header: a reserved zero, type 1 for an icon, then the number of images.
  put16(dir, 0);
  put16(dir, 1);
  put16(dir, int(sizes.size()));
  // The first image starts after the 6-byte header and one 16-byte entry per size: 134 bytes for
  // the eight sizes main passes.
  const qint64 first = 6 + 16 * qint64(sizes.size());
  for (const int size : sizes) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A failed encoding returns before the file is opened, so no partial file is written.
    if (!Single(size, Icon).save(&buffer, "PNG"))
      return false;
    // Width and height are single bytes; a size of 256 or more is stored as 0, which the format
    // reads as 256.
    dir.append(char(size >= 256 ? 0 : size)).append(char(size >= 256 ? 0 : size));
    // No palette and a reserved zero, then one colour plane and 32 bits per pixel.
    dir.append(char(0)).append(char(0));
    put16(dir, 1);
    put16(dir, 32);
    put32(dir, png.size());
    // The offset is taken before this image's data are appended, so it points at the start of this
    // image.
    put32(dir, first + data.size());
    data.append(png);
  }
  QFile file(path);
  // Succeeds only if the file opens, every byte is written and the flush succeeds.
  return file.open(QIODevice::WriteOnly) && file.write(dir + data) == dir.size() + data.size() &&
         file.flush();
}

} // namespace

int main(int argc, char** argv) {
  // The application object exists before any QImage is painted.
  QGuiApplication app(argc, argv);
  // Exit code 2 marks a usage error, 1 a failed write and 0 success.
  if (argc < 2) {
    std::fprintf(stderr, "usage: qor-make-images OUTPUT_FOLDER\n");
    return 2;
  }
  if (std::string_view(argv[1]) == "--icons") {
    if (argc < 4) {
      std::fprintf(stderr, "usage: qor-make-images --icons OUTPUT_FOLDER SIZE...\n");
      return 2;
    }
    // The icon is drawn at each size rather than scaled, so that its edges stay sharp.
    const QString root = QString::fromLocal8Bit(argv[2]);
    int failures = 0;
    for (int i = 3; i < argc; ++i) {
      // A non-numeric size reads as 0 and is reported as a failure by the size check below without
      // stopping the other sizes.
      const int size = std::atoi(argv[i]);
      // Both %2 markers take the size, so root "icons" and size 48 give icons/48x48/apps.
      const QString dir = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
      const QString path = dir + QStringLiteral("/qor-utility.png");
      if (size < 1 || !QDir().mkpath(dir) || !Single(size, Icon).save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++failures;
      }
    }
    return failures == 0 ? 0 : 1;
  }
  // The output folder is not created here; if it is missing, each save fails and is reported.
  const QDir out(QString::fromLocal8Bit(argv[1]));
  struct TImage {
    const char* Name;
    QImage Image;
  };
  // All images are drawn before any is written; the names become the PNG file names.
  const TImage images[] = {
      {"OSC_64", Single(64, Oscilloscope)},
      {"TOOLS_64", Single(64, Tools)},
      {"CTRP_Btn_Settings", GlyphStrip(24, Gear)},
      {"CTRP_Btn_Start", GlyphStrip(24, Start)},
      {"CTRP_Btn_Stop", GlyphStrip(24, Stop)},
      {"CTRP_Btn_Left",
       GlyphStrip(24, [](QPainter& p, const QRectF& r, bool en) { Triangle(p, r, en, false); })},
      {"CTRP_Btn_Right",
       GlyphStrip(24, [](QPainter& p, const QRectF& r, bool en) { Triangle(p, r, en, true); })},
      {"OSCP_Btn_Plus",
       GlyphStrip(24, [](QPainter& p, const QRectF& r, bool en) { PlusMinus(p, r, en, true); })},
      {"OSCP_Btn_Minus",
       GlyphStrip(24, [](QPainter& p, const QRectF& r, bool en) { PlusMinus(p, r, en, false); })},
      {"OSCP_Btn_Save", GlyphStrip(24, Save)},
      {"PCS_Msg_Work", Single(32, MsgWork)},
      {"PCS_Msg_Ok", Single(32, MsgOk)},
      {"PCS_Msg_Error", Single(32, MsgError)},
      {"qor-utility", Single(256, Icon)},
      {"TLB_Btn_Open", GlyphStrip(32, Folder)},
      {"TLB_Btn_Save", GlyphStrip(32, Diskette)},
      {"TLB_Btn_Read",
       GlyphStrip(32, [](QPainter& p, const QRectF& r, bool en) { SensorArrow(p, r, en, false); })},
      {"TLB_Btn_Write",
       GlyphStrip(32, [](QPainter& p, const QRectF& r, bool en) { SensorArrow(p, r, en, true); })},
      {"TLB_Btn_Convert", GlyphStrip(32, Convert)},
  };
  int failures = 0;
  // A failed save is reported and counted, and the loop goes on with the remaining images.
  for (const auto& img : images) {
    const QString path = out.filePath(QString::fromLatin1(img.Name) + ".png");
    if (!img.Image.save(path, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      ++failures;
    }
  }
  const QString ico = out.filePath(QStringLiteral("qor-utility.ico"));
  // The Windows icon holds these eight sizes, each drawn afresh at its size.
  if (!WriteIco(ico, {16, 20, 24, 32, 40, 48, 64, 256})) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(ico));
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
