// Helpers of the colour tests.
#include "ColourTest.h"

#include <windows.h>
#include <math.h>
#include <string.h>

#include "colour/ColourEvaluation.h"
#include "colour/ColourServices.h"
#include "pipeline/JobFile.h"

std::string SystemProfile(const char* name) {
  return WinPath(std::string("/usr/share/color/icc/ghostscript/") + name);
}

std::string FixturePath(const char* name) {
  return BuildPath(std::string("tests/fixtures/cms/") + name);
}

std::vector<uint8_t> ReadFixture(const char* name) {
  return ReadFileBytes(FixturePath(name));
}

int EnsureColourManagement() {
  static int loaded = -1;
  if (loaded < 0) {
    gProgramDir[0] = 0;
    loaded = LoadColorManagement();
  }
  return loaded;
}

void ResetColourState() {
  EnsureColourManagement();
  FreeAllColorTransforms();
  FreeInlineProfiles();
  for (int slot = 0; slot < PROFILE_SLOT_COUNT; slot++) {
    if (slot == SLOT_LAB) continue;
    memset(&gProfileSlots[slot], 0, sizeof gProfileSlots[slot]);
    gProfileSlots[slot].intent = slot >= SLOT_SIMULATION ? 4 : 1;
    gProfileSlotsEdit[slot] = gProfileSlots[slot];
  }
  // The Lab slot names the Lab profile made at build time.
  SetSlot(SLOT_LAB, FixturePath("pslabpcs.icm"), 4);
  for (ColorTransform& entry : gColorTransforms) entry.state = 0, entry.embedded = 0;
  ColorBlind = 1;
  UseSimulationProfile = 0;
  UseLABtoLABProfile = 0;
  HueLock = 0;
  PureHueLock = 1;
  gCalibrationMode = 0;
  gMediaTintActive = 0;
  gDisplayMode = 0;
  SetExtendedInks(0);
  gJobRecord.state = 0;
}

void SetExtendedInks(int inks) {
  gJobInkGroup[0] = inks > 4;
  gJobInkGroup[1] = inks == 7;
  gJobInkGroup[2] = inks == 8;
  gJobInkGroup[3] = 0;
}

void SetSlot(int slot, const std::string& path, int intent) {
  for (ProfileSlot* table : {gProfileSlots, gProfileSlotsEdit}) {
    lstrcpynA(table[slot].path, path.c_str(), sizeof table[slot].path);
    table[slot].inUse = 1;
    table[slot].intent = intent;
    table[slot].flags = 0;
  }
  if (slot >= 0) ClassifySlotProfile(path.c_str(), slot);
}

void DecodeLab16(const uint16_t lab16[3], double lab[3]) {
  lab[0] = lab16[0] * 100.0 / 65535.0;
  lab[1] = lab16[1] / 257.0 - 128.0;
  lab[2] = lab16[2] / 257.0 - 128.0;
}

double DeltaE2000(const double lab1[3], const double lab2[3]) {
  const double pi = 3.14159265358979323846;
  double L1 = lab1[0], a1 = lab1[1], b1 = lab1[2], L2 = lab2[0], a2 = lab2[1], b2 = lab2[2];
  double C1 = sqrt(a1 * a1 + b1 * b1), C2 = sqrt(a2 * a2 + b2 * b2);
  double Cm = (C1 + C2) / 2, Cm7 = pow(Cm, 7);
  double G = 0.5 * (1 - sqrt(Cm7 / (Cm7 + pow(25.0, 7))));
  double a1p = (1 + G) * a1, a2p = (1 + G) * a2;
  double C1p = sqrt(a1p * a1p + b1 * b1), C2p = sqrt(a2p * a2p + b2 * b2);
  auto hue = [&](double b, double a) {
    if (a == 0 && b == 0) return 0.0;
    double h = atan2(b, a) * 180 / pi;
    return h < 0 ? h + 360 : h;
  };
  double h1p = hue(b1, a1p), h2p = hue(b2, a2p);
  double dL = L2 - L1, dC = C2p - C1p, dh = 0;
  if (C1p * C2p != 0) {
    dh = h2p - h1p;
    if (dh > 180) dh -= 360;
    if (dh < -180) dh += 360;
  }
  double dH = 2 * sqrt(C1p * C2p) * sin(dh * pi / 360);
  double Lm = (L1 + L2) / 2, Cmp = (C1p + C2p) / 2, hm = h1p + h2p;
  if (C1p * C2p != 0) {
    if (fabs(h1p - h2p) > 180) hm += hm < 360 ? 360 : -360;
    hm /= 2;
  }
  double T = 1 - 0.17 * cos((hm - 30) * pi / 180) + 0.24 * cos(2 * hm * pi / 180) +
             0.32 * cos((3 * hm + 6) * pi / 180) - 0.20 * cos((4 * hm - 63) * pi / 180);
  double dTheta = 30 * exp(-pow((hm - 275) / 25, 2));
  double Cmp7 = pow(Cmp, 7);
  double Rc = 2 * sqrt(Cmp7 / (Cmp7 + pow(25.0, 7)));
  double Sl = 1 + 0.015 * pow(Lm - 50, 2) / sqrt(20 + pow(Lm - 50, 2));
  double Sc = 1 + 0.045 * Cmp, Sh = 1 + 0.015 * Cmp * T;
  double Rt = -sin(2 * dTheta * pi / 180) * Rc;
  return sqrt(pow(dL / Sl, 2) + pow(dC / Sc, 2) + pow(dH / Sh, 2) + Rt * (dC / Sc) * (dH / Sh));
}
