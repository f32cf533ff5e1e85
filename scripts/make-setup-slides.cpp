// Draws the installer's twelve slide pictures (1220 x 392, light and dark) into ui/setup/slides.
// Build and run from the repository root:
//   g++ -std=c++20 -fPIC scripts/make-setup-slides.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/slides &&
//   QT_QPA_PLATFORM=offscreen /tmp/slides ui/setup/slides
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kW = 1220;
constexpr int kH = 392;

// The colours of one mode. card is partly transparent (alpha 215), so the backdrop shines through
// whatever is filled with it.
struct Theme {
  bool dark;
  QColor back1, back2, card, line, text, soft, accent, ok, danger;
};

Theme light() {
  return {false, QColor(224, 233, 246), QColor(241, 236, 247), QColor(255, 255, 255, 215), QColor(205, 214, 226),
          QColor(34, 44, 61), QColor(150, 162, 180), QColor(58, 123, 213), QColor(34, 160, 107), QColor(229, 72, 77)};
}
Theme dark() {
  return {true, QColor(18, 26, 40), QColor(34, 26, 48), QColor(38, 45, 58, 215), QColor(66, 76, 92),
          QColor(226, 232, 240), QColor(110, 122, 138), QColor(96, 152, 232), QColor(52, 190, 130), QColor(240, 96, 100)};
}

// An edge with alpha 0, the default, means no outline. The painter keeps the pen and brush set
// here, so code that draws its own shapes afterwards must set both again.
void rounded(QPainter& p, QRectF r, double radius, QColor fill, QColor edge = Qt::transparent) {
  p.setPen(edge.alpha() ? QPen(edge, 1.5) : Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(r, radius, radius);
}

// Fills the picture with a diagonal gradient and lays three lights over it. The seed is the slide
// number: it picks the colours and shifts the lights, so the light and dark pictures of a slide
// match.
void backdrop(QPainter& p, const Theme& t, int seed) {
  QLinearGradient g(0, 0, kW, kH);
  g.setColorAt(0, t.back1);
  g.setColorAt(1, t.back2);
  p.fillRect(0, 0, kW, kH, g);
  // Soft coloured lights behind the glass.
  const QColor lights[] = {QColor(90, 150, 255), QColor(190, 120, 255), QColor(60, 210, 190), QColor(255, 160, 110)};
  for (int i = 0; i < 3; ++i) {
    // Seed 6 takes lights 2, 3 and 0, wrapping round the four colours.
    QColor c = lights[(seed + i) % 4];
    c.setAlpha(t.dark ? 90 : 110);
    // The centres lie near 15, 50 and 85 percent of the width (183, 610 and 1037), moved sideways
    // by at most 40 pixels.
    double x = kW * (0.15 + 0.35 * i) + 40 * std::sin(seed + i);
    double y = kH * (i % 2 ? 0.85 : 0.2);
    QRadialGradient r(x, y, 260);
    r.setColorAt(0, c);
    // The outer stop is the same colour with no alpha, so the light fades out at its radius and
    // adds nothing beyond it.
    c.setAlpha(0);
    r.setColorAt(1, c);
    p.fillRect(0, 0, kW, kH, r);
  }
}

// A browser window frame: returns the content area.
QRectF browser(QPainter& p, const Theme& t, QRectF r) {
  rounded(p, r, 18, t.card, t.line);
  QRectF bar(r.left(), r.top(), r.width(), 44);
  for (int i = 0; i < 3; ++i) {
    QColor dot = i == 0 ? t.danger : i == 1 ? QColor(240, 180, 60) : t.ok;
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    p.drawEllipse(QPointF(r.left() + 24 + i * 18, r.top() + 22), 5, 5);
  }
  rounded(p, QRectF(r.left() + 90, r.top() + 11, r.width() - 180, 22), 11, t.dark ? QColor(255, 255, 255, 20)
                                                                                 : QColor(20, 40, 80, 14));
  // Leaves 14 pixels at the sides and bottom and 10 below the 44 pixel bar. A frame at (230, 36)
  // of 760 x 320 gives a content area at (244, 90) of 732 x 252.
  return QRectF(r.left() + 14, r.top() + 54, r.width() - 28, r.height() - 68);
}

// Draws bars that stand for text. The height of r is not used: n and gap decide how far down the
// bars reach.
void lines(QPainter& p, const Theme& t, QRectF r, int n, double gap = 18) {
  for (int i = 0; i < n; ++i) {
    // The widths run 0.9, 0.8, 0.55, 0.8, 0.9, 0.55 of the rectangle and then repeat, which looks
    // like uneven text.
    double w = r.width() * (i % 3 == 2 ? 0.55 : 0.9 - 0.1 * (i % 2));
    QColor c = t.soft;
    c.setAlpha(90);
    rounded(p, QRectF(r.left(), r.top() + i * gap, w, 8), 4, c);
  }
}

void slide1(QPainter& p, const Theme& t) {  // frost glass
  QRectF c = browser(p, t, QRectF(230, 36, 760, 320));
  rounded(p, QRectF(c.left(), c.top(), c.width(), 120), 12, QColor(t.accent.red(), t.accent.green(), t.accent.blue(), 60));
  lines(p, t, QRectF(c.left() + 10, c.top() + 140, c.width() - 20, 100), 5);
  for (int i = 0; i < 3; ++i) {
    rounded(p, QRectF(c.left() + 30 + i * 120, c.top() + 30, 96, 60), 10, t.card, t.line);
  }
}

void slide2(QPainter& p, const Theme& t) {  // vertical tabs and a preview
  QRectF c = browser(p, t, QRectF(200, 36, 820, 320));
  for (int i = 0; i < 7; ++i) {
    // Row 2 is the selected tab: it gets the accent tint and, below, an accent dot.
    QColor f = i == 2 ? QColor(t.accent.red(), t.accent.green(), t.accent.blue(), 70)
                      : (t.dark ? QColor(255, 255, 255, 16) : QColor(20, 40, 80, 12));
    rounded(p, QRectF(c.left(), c.top() + i * 34, 170, 26), 8, f);
    p.setPen(Qt::NoPen);
    p.setBrush(i == 2 ? t.accent : t.soft);
    p.drawEllipse(QPointF(c.left() + 14, c.top() + i * 34 + 13), 5, 5);
  }
  lines(p, t, QRectF(c.left() + 200, c.top() + 10, c.width() - 220, 200), 8, 22);
  // Drawn after the text bars because it lies over them; its fill is opaque, so they do not show
  // through.
  QRectF card(c.left() + 186, c.top() + 50, 250, 170);
  rounded(p, card, 14, t.dark ? QColor(48, 56, 72) : QColor(255, 255, 255), t.line);
  rounded(p, QRectF(card.left() + 12, card.top() + 12, card.width() - 24, 100), 8,
          QColor(t.accent.red(), t.accent.green(), t.accent.blue(), 80));
  rounded(p, QRectF(card.left() + 12, card.top() + 124, 120, 8), 4, t.soft);
  rounded(p, QRectF(card.left() + 12, card.top() + 142, 70, 16), 8, QColor(t.ok.red(), t.ok.green(), t.ok.blue(), 110));
}

void slide3(QPainter& p, const Theme& t) {  // tab overview grid
  QRectF c = browser(p, t, QRectF(230, 30, 760, 332));
  const QColor tints[] = {t.accent, t.ok, QColor(190, 120, 255), QColor(255, 160, 110), t.danger, QColor(60, 190, 210)};
  for (int i = 0; i < 6; ++i) {
    // Three columns and two rows: i = 4 is column 1, row 1. The 240 step leaves 20 pixels between
    // cards 220 wide.
    double x = c.left() + 16 + (i % 3) * 240, y = c.top() + 10 + (i / 3) * 128;
    rounded(p, QRectF(x, y, 220, 112), 12, t.dark ? QColor(255, 255, 255, 14) : QColor(255, 255, 255, 230), t.line);
    QColor f = tints[i];
    f.setAlpha(90);
    rounded(p, QRectF(x + 10, y + 10, 200, 64), 8, f);
    rounded(p, QRectF(x + 10, y + 86, 110, 8), 4, t.soft);
  }
}

void slide4(QPainter& p, const Theme& t) {  // light core, sleeping tabs
  QRectF c = browser(p, t, QRectF(230, 36, 760, 320));
  QPointF centre(c.left() + 170, c.top() + 140);
  p.setPen(QPen(t.line, 16, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock, and a negative
  // span runs clockwise. This dial starts at the lower left and sweeps 240 degrees over the top.
  p.drawArc(QRectF(centre.x() - 100, centre.y() - 100, 200, 200), 210 * 16, -240 * 16);
  p.setPen(QPen(t.ok, 16, Qt::SolidLine, Qt::RoundCap));
  // The same start and circle with a span of 70 degrees fills about 29 percent of the dial.
  p.drawArc(QRectF(centre.x() - 100, centre.y() - 100, 200, 200), 210 * 16, -70 * 16);
  for (int i = 0; i < 5; ++i) {
    QRectF row(c.left() + 360, c.top() + 16 + i * 46, 340, 34);
    rounded(p, row, 10, t.dark ? QColor(255, 255, 255, 14) : QColor(20, 40, 80, 10));
    rounded(p, QRectF(row.left() + 44, row.top() + 13, 150 + 20 * (i % 3), 8), 4, t.soft);
    // Sleeping tabs wear a moon.
    p.setPen(Qt::NoPen);
    QColor moon = i >= 2 ? QColor(150, 140, 255) : t.ok;
    p.setBrush(moon);
    p.drawEllipse(QPointF(row.left() + 20, row.center().y()), 9, 9);
    // A smaller disc, moved up and to the right and filled close to the row's colour, covers part
    // of the first and leaves a crescent.
    if (i >= 2) {
      p.setBrush(t.dark ? QColor(52, 60, 74) : QColor(236, 240, 246));
      p.drawEllipse(QPointF(row.left() + 25, row.center().y() - 4), 8, 8);
    }
  }
}

void slide5(QPainter& p, const Theme& t) {  // shield
  QRectF c = browser(p, t, QRectF(230, 36, 760, 320));
  lines(p, t, QRectF(c.left() + 330, c.top() + 30, 360, 200), 8, 24);
  QPointF s(c.left() + 160, c.top() + 40);
  QPainterPath shield;
  // Starts at the top middle and goes clockwise: top right edge, right side down to the tip at
  // s.y() + 200, then the mirror image back up. A change on one side needs the same change on the
  // other.
  shield.moveTo(s.x(), s.y());
  shield.cubicTo(s.x() + 60, s.y() + 20, s.x() + 100, s.y() + 10, s.x() + 100, s.y() + 10);
  shield.cubicTo(s.x() + 100, s.y() + 120, s.x() + 60, s.y() + 170, s.x(), s.y() + 200);
  shield.cubicTo(s.x() - 60, s.y() + 170, s.x() - 100, s.y() + 120, s.x() - 100, s.y() + 10);
  shield.cubicTo(s.x() - 100, s.y() + 10, s.x() - 60, s.y() + 20, s.x(), s.y());
  QLinearGradient g(s, QPointF(s.x(), s.y() + 200));
  g.setColorAt(0, t.accent.lighter(120));
  g.setColorAt(1, t.accent);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawPath(shield);
  p.setPen(QPen(QColor(255, 255, 255), 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({QPointF(s.x() - 38, s.y() + 96), QPointF(s.x() - 8, s.y() + 126), QPointF(s.x() + 42, s.y() + 66)}));
  rounded(p, QRectF(c.left() + 330, c.top() + 226, 120, 26), 13, QColor(t.ok.red(), t.ok.green(), t.ok.blue(), 120));
}

void slide6(QPainter& p, const Theme& t) {  // bring everything over
  const QColor others[] = {QColor(66, 133, 244), QColor(0, 150, 136), QColor(76, 175, 80), QColor(255, 112, 67)};
  QPointF home(kW * 0.68, kH * 0.5);
  for (int i = 0; i < 4; ++i) {
    QPointF from(kW * 0.24, 70 + i * 84);
    p.setPen(QPen(t.soft, 4, Qt::DashLine, Qt::RoundCap));
    // The line starts 40 pixels right of the centre, clear of the circle of radius 32, and ends at
    // the left edge of the card drawn below.
    p.drawLine(from + QPointF(40, 0), home - QPointF(90, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(others[i]);
    p.drawEllipse(from, 32, 32);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(from, 12, 12);
  }
  // Drawn after the four lines so that the card's edge covers their ends.
  rounded(p, QRectF(home.x() - 90, home.y() - 90, 180, 180), 40, t.card, t.line);
  QLinearGradient g(home - QPointF(50, 50), home + QPointF(50, 50));
  g.setColorAt(0, t.accent.lighter(130));
  g.setColorAt(1, t.accent.darker(110));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(home, 56, 56);
  lines(p, t, QRectF(home.x() + 130, home.y() - 60, 220, 140), 6, 24);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2) return 2;
  // Two modes of six slides give the twelve pictures. The first failed save ends the run with 1,
  // and a missing folder argument returns 2.
  for (int dark_mode = 0; dark_mode < 2; ++dark_mode) {
    Theme t = dark_mode ? dark() : light();
    for (int n = 1; n <= 6; ++n) {
      QImage img(kW, kH, QImage::Format_RGB32);
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing);
      backdrop(p, t, n);
      switch (n) {
        case 1: slide1(p, t); break;
        case 2: slide2(p, t); break;
        case 3: slide3(p, t); break;
        case 4: slide4(p, t); break;
        case 5: slide5(p, t); break;
        default: slide6(p, t); break;
      }
      // The painter must let go of the image before it is saved.
      p.end();
      QString file = QString("%1/%2-%3.jpg").arg(argv[1]).arg(n).arg(dark_mode ? "dark" : "light");
      // save() does not create the folder, so it has to exist already.
      if (!img.save(file, "JPEG", 86)) {
        std::fprintf(stderr, "cannot write %s\n", file.toUtf8().constData());
        return 1;
      }
    }
  }
  return 0;
}
