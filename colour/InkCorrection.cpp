// Ink corrections: black generation and ink balance tables, the total ink
// limit, and the per-row correction. A row's correction is first compiled into
// an InkRowPlan (which channels take which step, composed lookup tables, the
// light ink routes), so that the pixel loop only loads, limits, looks up and
// stores at the row's own step.
#include "colour/InkCorrection.h"
#include <math.h>
#include <string.h>
#include "colour/BandExternals.h"
#include "shell/Units.h"
#include "colour/JobColourTables.h"
#include "colour/RowLayout.h"

// Corrects ink rows in two stages, tables first and pixels after. The Build functions turn the
// settings in gInkBalanceSets into black generation, ink removal and balance tables;
// ReadInkRowOptions and BuildInkRowPlan then compile settings and tables into a plan, which
// CorrectInkRow and CorrectInkRow16 keep per thread and run over each row. A pixel passes
// inversion, ink limit, linearisation, black and balance, curve and light-ink split in that order,
// each step working on the result of the one before. A change to the settings acts only after the
// matching Build function has run, which also makes the cached plans stale.
InkBalanceSet gInkBalanceSets[2];
// Two tables per set, black at set * 2 and undercolour removal at set * 2 + 1. The CMYK steps
// below use set 1, so tables 2 and 3.
uint8_t gBlackGenerationTables[4][256];
InkBalanceTables gInkBalanceTables[2];

// Truncate, and add 1 when the fraction is above one half (0.5 rounds down).
static int RoundAboveHalf(double v) {
  double t = trunc(v);
  return (int)t + (v - t > 0.5 ? 1 : 0);
}

// The black generation and UCR tables of one set.
static void FillBlackTables(const InkBalanceSet &s, uint8_t *bg, uint8_t *ucr) {
  memset(bg, 0, 256);
  memset(ucr, 0, 256);
  if (!s.EnableBlack) return;
  // CurveValue is an exponent in percent: 100 gives a straight line, and higher values hold black
  // back in the lighter greys.
  double e = s.CurveValue * 0.01, f = (s.UCRMax & 0xFFFF) * 0.01;
  // With the threshold clamped to 255 the loop below does not run at all, so its division by 255 -
  // t never meets a zero.
  int t = s.thresholdLevel < 0 ? 0 : s.thresholdLevel > 255 ? 255 : s.thresholdLevel;
  for (int j = t + 1; j < 256; j++) {
    // Entries up to the threshold stay 0, and from there black climbs to BlackMax percent at 255.
    // With threshold 55, curve 100 and BlackMax 80, entry 155 is 100/200 * 80 % * 255 = 102.
    int v = RoundAboveHalf(pow((double)(j - t) / (255 - t), e) * s.BlackMax * 0.01 * 255.0);
    bg[j] = (uint8_t)(v > 255 ? 255 : v);
    // Removal is a share of the black generated, not of the grey itself, so nothing is removed
    // where no black is added. An entry of 102 with UCRMax 50 removes 51.
    if (s.EnableUCR && bg[j] > 0) {
      int u = RoundAboveHalf(bg[j] * f);
      ucr[j] = (uint8_t)(u > 255 ? 255 : u);
    }
  }
}

// Builds the black tables of both sets but the balance tables of set 0 alone. Set 1's balance
// needs its own call of BuildInkBalanceTables(1).
void BuildBlackGenerationTables() {
  for (int set = 0; set < 2; set++)
    FillBlackTables(gInkBalanceSets[set], gBlackGenerationTables[set * 2], gBlackGenerationTables[set * 2 + 1]);
  BuildInkBalanceTables(0);
  NoteJobTablesChanged();
}

// One removal table: entry v = the amount removed from v when w (1/100 %) of
// it is kept.
static void FillRemovalTable(uint8_t *table, int w) {
  for (int v = 0; v < 256; v++) {
    // Integer arithmetic with five decimals; the first decimal digit decides the rounding, and 5
    // rounds up. For v = 255 and w = 9000, s is 2550000: 25 whole and a digit of 5, so 26 is
    // removed.
    long long s = (long long)v * (100000 - 10 * w);
    table[v] = (uint8_t)(s / 100000 + ((s / 10000) % 10 > 4 ? 1 : 0));
  }
}

// A group acts only when each of its values is set and at least one is below 10000 (100 %). A
// single zero switches the whole group off, and all at 10000 would change nothing.
static int GroupActive(const InkBalanceSet &s, const uint16_t *values, int n) {
  if (!s.EnableBalance) return 0;
  int below = 0;
  for (int i = 0; i < n; i++) {
    if (!values[i]) return 0;
    if (values[i] < 10000) below = 1;
  }
  return below;
}

static void FillBalanceTables(const InkBalanceSet &s, InkBalanceTables &t) {
  memset(&t, 0, sizeof t);
  // Group values and their tables: red, green, blue pairs, grey triple.
  const uint16_t *values[4] = {s.RedBalance, s.GreenBalance, s.BlueBalance, s.GreyBalance};
  uint8_t(*tables[4])[256] = {t.red, t.green, t.blue, t.grey};
  static const int sizes[4] = {2, 2, 2, 3};
  for (int g = 0; g < 4; g++) {
    t.active[g] = GroupActive(s, values[g], sizes[g]);
    if (!t.active[g]) continue;
    // An ink kept at 10000 or more gets no table of its own; the zeros from the memset mean that
    // nothing is removed from it.
    for (int i = 0; i < sizes[g]; i++)
      if (values[g][i] > 0 && values[g][i] < 10000) FillRemovalTable(tables[g][i], values[g][i]);
  }
}

// Must also be called when only EnableBalance changes: the switch is folded into the active flags
// here, and the plans depend on them.
void BuildInkBalanceTables(int set) {
  FillBalanceTables(gInkBalanceSets[set], gInkBalanceTables[set]);
  NoteJobTablesChanged();
}

static int AnyBalanceActive(int set) {
  const int32_t *a = gInkBalanceTables[set].active;
  return a[0] || a[1] || a[2] || a[3];
}

static inline int Min2(int a, int b) { return a < b ? a : b; }

// Splits CMY into a grey part common to all three and a coloured rest, and reduces each by its own
// tables. C 100, M 180, Y 150 is grey 100 plus M 80 and Y 50, a red of 50. With the first red
// value at 9000 and the grey group inactive, 5 is taken from M, giving 175.
static void BalancePixel(const InkBalanceTables &t, int *C, int *M, int *Y) {
  int g = Min2(*C, Min2(*M, *Y));
  int c = *C - g, m = *M - g, y = *Y - g;
  // Once grey is taken out, at least one ink is 0, so at most one of the three pairs is above 0.
  // Removal tables hold 0 at entry 0, so the sums below contain the removal of that pair alone.
  int r = Min2(m, y), gr = Min2(c, y), b = Min2(c, m);
  int rc = (t.active[1] ? t.green[0][gr] : 0) + (t.active[2] ? t.blue[0][b] : 0);
  int rm = (t.active[0] ? t.red[0][r] : 0) + (t.active[2] ? t.blue[1][b] : 0);
  int ry = (t.active[0] ? t.red[1][r] : 0) + (t.active[1] ? t.green[1][gr] : 0);
  int gc = g, gm = g, gy = g;
  // The grey entries are indexed by g and never exceed it, so the reduced grey parts cannot fall
  // below 0.
  if (g > 0 && t.active[3]) {
    gc = g - t.grey[0][g];
    gm = g - t.grey[1][g];
    gy = g - t.grey[2][g];
  }
  *C = gc + c - Min2(c, rc);
  *M = gm + m - Min2(m, rm);
  *Y = gy + y - Min2(y, ry);
}

// Tests no switch itself: tables built while EnableBalance was off have no active group, and the
// pixel comes back unchanged.
void ApplyInkBalance(int *c, int *m, int *y) {
  BalancePixel(gInkBalanceTables[1], c, m, y);
}

// Works on 8-bit samples in place, row->step apart in each channel. A row lacking C, M or Y is
// left alone.
void ApplyInkBalanceRow(PlaneRow *row, int set) {
  uint8_t *pc = row->channel[0], *pm = row->channel[1], *py = row->channel[2];
  if (!pc || !pm || !py) return;
  for (int i = 0; i < row->pixelCount; i++) {
    size_t at = (size_t)i * row->step;
    int c = pc[at], m = pm[at], y = py[at];
    BalancePixel(gInkBalanceTables[set], &c, &m, &y);
    pc[at] = (uint8_t)c;
    pm[at] = (uint8_t)m;
    py[at] = (uint8_t)y;
  }
}

// CMYK black generation and UCR with the given tables, then the balance.
static inline void BlackPixel(const uint8_t *bg, const uint8_t *ucr, int *c, int *m, int *y, int *k) {
  // Grey is measured before any ink is reduced, and both tables are read at that one value. K is
  // capped at the largest value its curve allows, which also lowers a K that came in above it.
  // Each colour stops at 0 if the removal is larger than the ink.
  int g = Min2(*c, Min2(*m, *y));
  *k = Min2(*k + bg[g], gCurveMax8[3]);
  int u = ucr[g];
  *c -= Min2(*c, u);
  *m -= Min2(*m, u);
  *y -= Min2(*y, u);
}

// The balance sees the inks left after undercolour removal; the other order would balance grey
// that black is about to replace. The caller passes balance in because it is the same for all
// pixels of a row.
static inline void BlackAndBalancePixel(int *c, int *m, int *y, int *k, int balance) {
  if (gInkBalanceSets[1].EnableBlack) BlackPixel(gBlackGenerationTables[2], gBlackGenerationTables[3], c, m, y, k);
  if (balance) BalancePixel(gInkBalanceTables[1], c, m, y);
}

void ApplyCmykBlackAndBalance(int *c, int *m, int *y, int *k) {
  BlackAndBalancePixel(c, m, y, k, gInkBalanceSets[1].EnableBalance && AnyBalanceActive(1));
}

void ApplyCmykBlackAndBalanceRow(PlaneRow *row) {
  uint8_t *p[4] = {row->channel[0], row->channel[1], row->channel[2], row->channel[3]};
  // All four inks are needed, since black is made from the first three and stored in the fourth.
  // Otherwise the row stays as it is.
  if (!p[0] || !p[1] || !p[2] || !p[3]) return;
  int balance = gInkBalanceSets[1].EnableBalance && AnyBalanceActive(1);
  for (int i = 0; i < row->pixelCount; i++) {
    size_t at = (size_t)i * row->step;
    int v[4] = {p[0][at], p[1][at], p[2][at], p[3][at]};
    BlackAndBalancePixel(&v[0], &v[1], &v[2], &v[3], balance);
    for (int ch = 0; ch < 4; ch++) p[ch][at] = (uint8_t)v[ch];
  }
}

// ---- One set's own tables (the ink balance dialog's test colour) ----

void BuildInkSetTables(const InkBalanceSet &set, InkSetTables *tables) {
  // Fills the caller's tables from the caller's set, without touching the job's tables or making
  // cached plans stale.
  FillBlackTables(set, tables->blackGeneration, tables->ucr);
  FillBalanceTables(set, tables->balance);
}

void ConvertPixelWithInkSet(const InkBalanceSet &set, const InkSetTables &tables, int fromCmyk, int a, int b, int c,
                            int *inks) {
  // K starts at 0 on both paths, so the result holds generated black only. Balance is not applied
  // here; BalancePixelWithInkSet does that as a separate step.
  int C, M, Y, K = 0;
  if (fromCmyk) {
    C = a, M = b, Y = c;
    if (set.EnableBlack) BlackPixel(tables.blackGeneration, tables.ucr, &C, &M, &Y, &K);
  } else {
    // RGB is turned into CMY by table, with the index masked to 0..255. Unlike the CMYK path, this
    // one stores the black table's value without the cap from gCurveMax8.
    C = gInvertTable[a & 255], M = gInvertTable[b & 255], Y = gInvertTable[c & 255];
    if (set.EnableBlack) {
      int v = Min2(C, Min2(M, Y));
      K = tables.blackGeneration[v];
      int u = tables.ucr[v];
      C -= Min2(C, u);
      M -= Min2(M, u);
      Y -= Min2(Y, u);
    }
  }
  inks[0] = C, inks[1] = M, inks[2] = Y, inks[3] = K;
}

void BalancePixelWithInkSet(const InkBalanceSet &set, const InkSetTables &tables, int *c, int *m, int *y) {
  const int32_t *a = tables.balance.active;
  if (set.EnableBalance && (a[0] || a[1] || a[2] || a[3])) BalancePixel(tables.balance, c, m, y);
}

// The level counts summed 8-bit samples with 256 as 100 %: 300 % becomes 768. At the upper end,
// 400 % is 1024, more than four full channels (1020) can reach, so four inks are then not limited.
int DeriveInkLimitLevel(int percent) {
  if (percent < 50) percent = 50;
  if (percent > 400) percent = 400;
  return DivideRounded(percent * 256, 100);
}

// Scales the inks down so that they sum to about the limit, with v[3] taken as black. It therefore
// needs n of at least 4, and limit and samples in the same scale. Sums up to the limit pass
// untouched.
void LimitTotalInk(int limit, int floorPercent, int *v, int n) {
  int sum = 0;
  for (int i = 0; i < n; i++) sum += v[i];
  if (sum <= limit) return;
  int K = v[3];
  // floorPercent is in 1/100 % of the pixel's own black: 9000 with K = 200 gives a floor of 180.
  int b = floorPercent > 0 ? DivideRounded((int)(floorPercent * K * 10 * 0.0001), 10) : 0;
  // A floor above the limit would leave a negative share for the other inks.
  if (b > limit) b = limit;
  double ratio = (double)limit / sum;
  int k2 = DivideRounded((int)(K * ratio * 10), 10);
  // Black is treated apart only if plain scaling would push it under the floor.
  if (b > 0 && k2 < b) {
    int rest = sum - K, left = limit - b;
    // If the other inks already fit beside the floor, they stay as they are and black takes all
    // that remains, which makes the total exactly the limit.
    if (rest <= left) {
      v[3] = b + (left - rest);
      return;
    }
    // Black stays at the floor and the others share the rest. Four inks of 200 with limit 600 and
    // a floor of 180 leave 420 for 600, a ratio of 0.7, so each of the others becomes 140.
    v[3] = b;
    ratio = (double)left / rest; // rest > left >= 0
  } else {
    v[3] = k2;
  }
  for (int i = 0; i < n; i++)
    if (i != 3) v[i] = DivideRounded((int)(v[i] * ratio * 10), 10);
}

// InkLimitBlack[0] is the switch and [1] the share in 1/100 %. 0 stands for no floor.
static int BlackFloorSetting() {
  return InkLimitBlack[0] ? InkLimitBlack[1] : 0;
}

template <typename T>
static void LimitPointers(int limit, T *c, T *m, T *y, T *k, T *e5, T *e6, T *e7, T *e8) {
  T *p[8] = {c, m, y, k, e5, e6, e7, e8};
  int v[8], n = 0, index[8];
  for (int i = 0; i < 8; i++)
    if (p[i]) {
      // Absent inks are closed up in v, and index remembers where each value came from for the way
      // back.
      index[n] = i;
      v[n++] = *p[i];
    }
  // LimitTotalInk takes v[3] as black, and index[3] is 3 only if none of the first four is absent.
  // Without yellow, for example, black would have moved to v[2].
  if (n < 4 || index[3] != 3) return; // C, M, Y, K must be present
  LimitTotalInk(limit, BlackFloorSetting(), v, n);
  for (int i = 0; i < n; i++) *p[index[i]] = (T)v[i];
}

void ApplyTotalInkLimit(int limit, uint8_t *c, uint8_t *m, uint8_t *y, uint8_t *k, uint8_t *e5,
                        uint8_t *e6, uint8_t *e7, uint8_t *e8) {
  LimitPointers(limit, c, m, y, k, e5, e6, e7, e8);
}

// The limit is compared as given, so it has to be in the scale of these samples, not the 8-bit
// level from DeriveInkLimitLevel.
void ApplyTotalInkLimit16(int limit, uint16_t *c, uint16_t *m, uint16_t *y, uint16_t *k,
                          uint16_t *e5, uint16_t *e6, uint16_t *e7, uint16_t *e8) {
  LimitPointers(limit, c, m, y, k, e5, e6, e7, e8);
}

void ReadInkRowOptions(int channels, int keepBlack, int invert, int lightOnly, InkRowOptions *o) {
  // Clears padding as well as fields: PlanForRow compares options byte by byte, and stray padding
  // would make equal options look different and recompile the plan for every row.
  memset(o, 0, sizeof *o);
  o->channels = channels;
  o->keepBlack = keepBlack;
  o->invert = invert;
  o->lightOnly = lightOnly;
  o->calibration = gCalibrationMode;
  o->limitOn = InkLimit[0] != 0;
  o->limit = gJobInkLimit;
  o->blackFloor = BlackFloorSetting();
  // six stays set for seven and eight channels too. The alternative ink mode overrides the channel
  // count and counts as six inks.
  int six = channels >= 6, seven = channels == 7, eight = channels >= 8, alt = 0;
  if (IsZelkoAltInkMode()) {
    six = 1;
    seven = eight = 0;
    alt = 1;
  }
  o->sevenOrEight = seven || eight;
  int one = 0, two = 0, three = 0, four = 0;
  // The highest flag set decides the number of spot inks, whatever the lower ones say.
  if (HasSpotInks(0, six, seven, eight, alt, &one, &two, &three, &four))
    o->spotInks = four ? 4 : three ? 3 : two ? 2 : one ? 1 : 0;
  // Overrides the count above: the two extra colours of a Hexachrome set are corrected as spot
  // inks.
  if (IsHexachromeInkSet(six, seven, eight, alt)) o->spotInks = 2;
  if (gPageLightInks[0]) {
    // Entries 2, 1 and 3 are tested in this order and give 1, 3 or 4 light inks; if none is set
    // there are 2.
    o->lightInks = gPageLightInks[2] ? 1 : gPageLightInks[1] ? 3 : gPageLightInks[3] ? 4 : 2;
    int share[3] = {0, 0, 0};
    GetLightInkConversions(six, seven, eight, alt, &o->lightSource[0], &o->lightSource[1],
                           &o->lightSource[2], &o->lightSource[3], &share[0], &share[1], &share[2]);
    // A shared light does not get a dark curve of its own in the plan. Lights beyond the count are
    // marked shared as well: with lightInks 2, entries 2 and 3 are always set.
    o->lightShared[1] = share[0] || o->lightInks == 1;
    o->lightShared[2] = share[1] || o->lightInks <= 2;
    o->lightShared[3] = share[2] || o->lightInks != 4;
    o->eightWithFourLights = eight && o->lightInks == 4;
  }
}

// Settles everything that is the same for all pixels of a row. With twelveBit the plan fills lut16
// and its limit is in 12-bit units, so it fits rows of that depth only.
void BuildInkRowPlan(const InkRowOptions &o, int twelveBit, InkRowPlan *plan) {
  InkRowPlan &p = *plan;
  int n = o.channels < 4 ? 4 : o.channels > 8 ? 8 : o.channels;
  p.channels = n;
  p.twelveBit = twelveBit;
  p.max = twelveBit ? 4095 : 255;
  p.lightOnly = o.lightOnly;
  // keepBlack inverts C, M and Y but leaves K, which already counts as ink. Twelve-bit plans do
  // not invert, because that happens while the row is widened.
  p.invertCmy = !twelveBit && (o.invert || o.keepBlack);
  p.invertK = !twelveBit && o.invert;
  int keepBlack = twelveBit ? 0 : o.keepBlack;
  // Spot inks cannot outnumber the channels past K, so a four-channel row has none.
  int spots = o.spotInks > n - 4 ? n - 4 : o.spotInks;
  p.limitOn = !o.lightOnly && !o.calibration && o.limitOn;
  // Moves the level to the 12-bit scale: 768 becomes 12288.
  p.limit = twelveBit ? o.limit << 4 : o.limit;
  p.blackFloor = o.blackFloor;
  // The limit counts C, M, Y, K and the spot inks. Light inks are derived after the limit and stay
  // out of the sum.
  p.limitCount = 4 + spots;
  p.blackStep = !twelveBit && !o.lightOnly && !o.calibration &&
                (gInkBalanceSets[1].EnableBlack ||
                 (gInkBalanceSets[1].EnableBalance && AnyBalanceActive(1)));

  // Linearisation table and curve per channel (-1: none).
  int lin[8], curve[8];
  for (int ch = 0; ch < 8; ch++) lin[ch] = curve[ch] = -1;
  if (!o.lightOnly) {
    for (int ch = 0; ch < 4; ch++) {
      // A kept black gets neither table nor curve, so lutUsed[3] ends at 0 and the loops pass K
      // through.
      if (ch == 3 && keepBlack) continue;
      if (!o.calibration) lin[ch] = ch;
      curve[ch] = ch;
    }
    // Spot curves by position: the first two come from 4 and 5, or from 6 and 7 when the row has
    // seven or eight inks. The last two are the same in both cases.
    static const int spotCurve[2][4] = {{4, 5, 8, 9}, {6, 7, 8, 9}};
    for (int x = 0; x < spots; x++) {
      if (!o.calibration) lin[4 + x] = 4 + x;
      curve[4 + x] = spotCurve[o.sevenOrEight ? 1 : 0][x];
    }
  }
  for (int ch = 0; ch < 8; ch++) {
    p.lutUsed[ch] = ch < n && (lin[ch] >= 0 || curve[ch] >= 0);
    if (!p.lutUsed[ch]) continue;
    if (twelveBit) {
      for (int v = 0; v < 4096; v++) {
        int l = lin[ch] >= 0 ? gLinTables16[lin[ch]][v] : v;
        // The linearised value indexes the curve table, so it must not exceed the last entry.
        if (l > 4095) l = 4095;
        p.lut16[ch][v] = curve[ch] >= 0 ? gCurveTables16[curve[ch]][l] : (uint16_t)l;
      }
    } else if (p.blackStep) {
      // Black and balance work between linearisation and curve and mix the channels, so the two
      // lookups cannot be merged and are kept as separate tables. A missing one becomes an
      // identity table.
      for (int v = 0; v < 256; v++) {
        p.lin8[ch][v] = lin[ch] >= 0 ? gLinTables8[lin[ch]][v] : (uint8_t)v;
        p.curve8[ch][v] = curve[ch] >= 0 ? gCurveTables8[curve[ch]][v] : (uint8_t)v;
      }
    } else {
      // With nothing in between, both lookups are composed into curve8, and lin8 is left unfilled.
      for (int v = 0; v < 256; v++) {
        int l = lin[ch] >= 0 ? gLinTables8[lin[ch]][v] : v;
        p.curve8[ch][v] = curve[ch] >= 0 ? gCurveTables8[curve[ch]][l] : (uint8_t)l;
      }
    }
  }

  // Light inks: destinations in the extra slots from a start slot, then the
  // dark curve once per source.
  p.lights = p.darks = 0;
  if (o.lightInks > 0) {
    // Lights start after the spot inks, or at the third extra slot for eight inks with four
    // lights, and wrap round. In that case the four lights go to channels 7, 8, 5 and 6.
    int start = spots == 0 ? (o.eightWithFourLights ? 2 : 0) : spots;
    static const int lightCurve[4] = {10, 11, 14, 15}, darkCurve[4] = {12, 13, 16, 17};
    for (int l = 0; l < o.lightInks && l < 4; l++) {
      int src = o.lightSource[l], dest = 4 + (start + l) % 4;
      if (src < 0 || src > 3) continue;
      // A light without a channel in this row is dropped, but the dark curve of its source still
      // applies.
      if (dest < n) {
        p.lightDest[p.lights] = dest;
        p.lightSrc[p.lights] = src;
        p.lightCurve[p.lights++] = lightCurve[l];
      }
      // Two lights can come from one source. The dark curve is then entered once, since a second
      // pass would apply it to an already reduced value.
      if (l == 0 || !o.lightShared[l]) {
        p.darkSrc[p.darks] = src;
        p.darkCurve[p.darks++] = darkCurve[l];
      }
    }
  }
}

template <typename T>
static void CorrectPixels(uint8_t *const *channel, int count, int step, const InkRowPlan &p) {
  T *ptr[8];
  int n = p.channels;
  for (int ch = 0; ch < 8; ch++) ptr[ch] = ch < n ? (T *)channel[ch] : nullptr;
  for (int ch = 0; ch < 4; ch++)
    if (!ptr[ch]) return; // C, M, Y, K are always there
  // Counting stops at the first absent channel, so channels behind a gap are neither read nor
  // written.
  int present = 4;
  while (present < n && ptr[present]) present++;
  const int max = p.max;
  const int limitCount = p.limitCount < present ? p.limitCount : present;
  int light = 0;
  for (int i = 0; i < p.lights; i++)
    if (p.lightDest[i] < present) light = 1;
  light |= p.darks > 0;
  const int balance = gInkBalanceSets[1].EnableBalance && AnyBalanceActive(1);
  for (int i = 0; i < count; i++) {
    size_t at = (size_t)i * step;
    int v[8];
    for (int ch = 0; ch < present; ch++) v[ch] = ptr[ch][at];
    if (p.invertCmy) {
      v[0] = max - v[0];
      v[1] = max - v[1];
      v[2] = max - v[2];
    }
    if (p.invertK) v[3] = max - v[3];
    if (p.limitOn) {
      int sum = 0;
      // The sum is taken here first so that pixels under the limit, which need no change, skip the
      // call.
      for (int ch = 0; ch < limitCount; ch++) sum += v[ch];
      if (sum > p.limit) LimitTotalInk(p.limit, p.blackFloor, v, limitCount);
    }
    // Decided when the template is instantiated, not per pixel. Samples index the tables directly,
    // so 16-bit ones must not exceed 4095.
    if (sizeof(T) == 2) {
      for (int ch = 0; ch < present; ch++)
        if (p.lutUsed[ch]) v[ch] = p.lut16[ch][v[ch]];
    } else if (p.blackStep) {
      for (int ch = 0; ch < present; ch++)
        if (p.lutUsed[ch]) v[ch] = p.lin8[ch][v[ch]];
      BlackAndBalancePixel(&v[0], &v[1], &v[2], &v[3], balance);
      for (int ch = 0; ch < present; ch++)
        if (p.lutUsed[ch]) v[ch] = p.curve8[ch][v[ch]];
    } else {
      for (int ch = 0; ch < present; ch++)
        if (p.lutUsed[ch]) v[ch] = p.curve8[ch][v[ch]];
    }
    if (light) {
      // Lights are looked up first because they need the full source value. The dark curves below
      // then overwrite the source in place.
      for (int l = 0; l < p.lights; l++)
        if (p.lightDest[l] < present)
          v[p.lightDest[l]] = sizeof(T) == 2 ? gCurveTables16[p.lightCurve[l]][v[p.lightSrc[l]]]
                                             : gCurveTables8[p.lightCurve[l]][v[p.lightSrc[l]]];
      for (int d = 0; d < p.darks; d++)
        v[p.darkSrc[d]] = sizeof(T) == 2 ? gCurveTables16[p.darkCurve[d]][v[p.darkSrc[d]]]
                                         : gCurveTables8[p.darkCurve[d]][v[p.darkSrc[d]]];
    }
    for (int ch = 0; ch < present; ch++) ptr[ch][at] = (T)v[ch];
  }
}

// CMYK rows with nothing but lookups and the plain limit: the common case,
// kept free of the general loop's per-channel tests.
template <typename T>
static void CorrectCmykPixels(uint8_t *const *channel, int count, int step, const InkRowPlan &p) {
  T *c = (T *)channel[0], *m = (T *)channel[1], *y = (T *)channel[2], *k = (T *)channel[3];
  // With the limit off, a value no sum can reach keeps the loop to one comparison.
  const int limit = p.limitOn ? p.limit : 0x7FFFFFFF;
  const int max = p.max;
  const int ic = p.invertCmy ? max : 0, ik = p.invertK ? max : 0;
  for (int i = 0; i < count; i++) {
    size_t at = (size_t)i * step;
    int v[4] = {c[at], m[at], y[at], k[at]};
    v[0] = ic ? ic - v[0] : v[0];
    v[1] = ic ? ic - v[1] : v[1];
    v[2] = ic ? ic - v[2] : v[2];
    v[3] = ik ? ik - v[3] : v[3];
    if (v[0] + v[1] + v[2] + v[3] > limit) LimitTotalInk(limit, p.blackFloor, v, 4);
    if (sizeof(T) == 2) {
      c[at] = p.lut16[0][v[0]];
      m[at] = p.lut16[1][v[1]];
      y[at] = p.lut16[2][v[2]];
      // K is the one ink that may lack a table in a simple plan, when black is kept; it is then
      // stored as it is.
      k[at] = p.lutUsed[3] ? p.lut16[3][v[3]] : (T)v[3];
    } else {
      c[at] = p.curve8[0][v[0]];
      m[at] = p.curve8[1][v[1]];
      y[at] = p.curve8[2][v[2]];
      k[at] = p.lutUsed[3] ? p.curve8[3][v[3]] : (T)v[3];
    }
  }
}

// Plans that are four lookups and the plain limit.
static int IsSimpleCmykPlan(const InkRowPlan &p) {
  // The fast loops look up C, M and Y without testing, so those three tables must exist; K's may
  // be absent. Since the plan has four channels, there are no spot inks either.
  return p.channels == 4 && !p.blackStep && !p.lightOnly && p.lights == 0 && p.darks == 0 &&
         p.lutUsed[0] && p.lutUsed[1] && p.lutUsed[2];
}

// CMYK pixels of 4 bytes one after another: one 32-bit load and store per
// pixel (pixel bytes C, M, Y, K in memory order, read little-endian).
static void CorrectPackedCmyk8(uint8_t *base, int count, const InkRowPlan &p) {
  static uint8_t identity[256];
  if (!identity[255])
    for (int i = 0; i < 256; i++) identity[i] = (uint8_t)i;
  // Exclusive-or with 0xFF equals 255 - v for a byte, so 48 becomes 207. One operation inverts the
  // three colours, black, both or neither.
  const uint32_t flip = (p.invertCmy ? 0x00FFFFFFu : 0) | (p.invertK ? 0xFF000000u : 0);
  const int limit = p.limitOn ? p.limit : 0x7FFFFFFF;
  const uint8_t *lc = p.curve8[0], *lm = p.curve8[1], *ly = p.curve8[2];
  // A K without a table goes through the identity table, which spares the loop a test.
  const uint8_t *lk = p.lutUsed[3] ? p.curve8[3] : identity;
  for (int i = 0; i < count; i++) {
    uint32_t w;
    memcpy(&w, base + 4 * (size_t)i, 4);
    w ^= flip;
    int c = w & 255, m = w >> 8 & 255, y = w >> 16 & 255, k = w >> 24;
    if (c + m + y + k > limit) {
      int v[4] = {c, m, y, k};
      LimitTotalInk(limit, p.blackFloor, v, 4);
      c = v[0];
      m = v[1];
      y = v[2];
      k = v[3];
    }
    w = (uint32_t)lc[c] | (uint32_t)lm[m] << 8 | (uint32_t)ly[y] << 16 | (uint32_t)lk[k] << 24;
    memcpy(base + 4 * (size_t)i, &w, 4);
  }
}

// True when the four channels are neighbouring bytes of 4-byte pixels, in the order C, M, Y, K.
static int IsPackedCmykRow(const PlaneRow *row) {
  return row->step == 4 && row->channel[0] && row->channel[1] == row->channel[0] + 1 &&
         row->channel[2] == row->channel[0] + 2 && row->channel[3] == row->channel[0] + 3;
}

// Widens and corrects in one pass when an 8-bit CMYK row meets a simple plan; other rows are
// widened first and then corrected in the general way. The plan must be a 12-bit one. Returns 0 if
// the row cannot be widened.
int CorrectInkRow16WithPlan(PlaneRow *row, int channels, int invert, const InkRowPlan &p) {
  if ((row->state & PLANEROW_16BIT) || !IsSimpleCmykPlan(p) || channels != 4 || !row->channel[0] ||
      !row->channel[1] || !row->channel[2] || !row->channel[3]) {
    if (!(row->state & PLANEROW_16BIT) && !ExpandRowTo16Bit(row, channels, 4, invert)) return 0;
    CorrectInkRowWithPlan(row, p);
    return 1;
  }
  int count = row->pixelCount, step = row->step;
  if (!WideRowBufferFits(count, 4)) return 0;
  // Per channel and source byte: the widened sample, and its corrected value
  // when the limit does not act.
  uint16_t wide[256], direct[4][256];
  for (int d = 0; d < 256; d++) {
    // Inversion is done on the byte, before widening. The top four bits are repeated at the bottom
    // so that full scale maps to full scale: 255 becomes 4080 | 15 = 4095, and 128 becomes 2056.
    unsigned e = (unsigned)(invert ? 255 - d : d) << 4;
    wide[d] = (uint16_t)(e | (e >> 8));
    for (int ch = 0; ch < 4; ch++)
      direct[ch][d] = ch == 3 && !p.lutUsed[3] ? wide[d] : p.lut16[ch][wide[d]];
  }
  uint16_t *out[4];
  for (int ch = 0; ch < 4; ch++) out[ch] = WideRowChannel(ch, count);
  const uint8_t *src[4] = {row->channel[0], row->channel[1], row->channel[2], row->channel[3]};
  const int limit = p.limitOn ? p.limit : 0x7FFFFFFF;
  const int packed = IsPackedCmykRow(row);
  for (int i = 0; i < count; i++) {
    int d0, d1, d2, d3;
    if (packed) {
      uint32_t w;
      memcpy(&w, src[0] + 4 * (size_t)i, 4);
      d0 = w & 255;
      d1 = w >> 8 & 255;
      d2 = w >> 16 & 255;
      d3 = w >> 24;
    } else {
      size_t at = (size_t)i * step;
      d0 = src[0][at];
      d1 = src[1][at];
      d2 = src[2][at];
      d3 = src[3][at];
    }
    // The limit acts before the lookups, so a pixel above it has to go back to the widened values;
    // the direct tables already contain the correction.
    if (wide[d0] + wide[d1] + wide[d2] + wide[d3] > limit) {
      int v[4] = {wide[d0], wide[d1], wide[d2], wide[d3]};
      LimitTotalInk(limit, p.blackFloor, v, 4);
      out[0][i] = p.lut16[0][v[0]];
      out[1][i] = p.lut16[1][v[1]];
      out[2][i] = p.lut16[2][v[2]];
      out[3][i] = p.lutUsed[3] ? p.lut16[3][v[3]] : (uint16_t)v[3];
    } else {
      out[0][i] = direct[0][d0];
      out[1][i] = direct[1][d1];
      out[2][i] = direct[2][d2];
      out[3][i] = direct[3][d3];
    }
  }
  // The samples after the last pixel are set to 0, no ink, up to the padded length.
  int padded = PaddedRowLength(count);
  for (int ch = 0; ch < 4; ch++)
    for (int i = count; i < padded; i++) out[ch][i] = 0;
  // The row now points at the widened samples instead of its source bytes. Step, channels and the
  // 16-bit flag have to change together, or later steps would read the row at the wrong depth.
  row->step = 1;
  for (int ch = 0; ch < 8; ch++) row->channel[ch] = ch < 4 ? (uint8_t *)out[ch] : nullptr;
  row->state |= PLANEROW_16BIT;
  return 1;
}

// Runs the plan with the fastest loop that fits: packed 8-bit CMYK, simple CMYK, or the general
// one. A plan of the other depth leaves the row unchanged.
void CorrectInkRowWithPlan(PlaneRow *row, const InkRowPlan &p) {
  int sixteen = (row->state & PLANEROW_16BIT) != 0;
  if (sixteen != p.twelveBit) return;
  int simple = IsSimpleCmykPlan(p);
  if (!sixteen && simple && IsPackedCmykRow(row)) {
    CorrectPackedCmyk8(row->channel[0], row->pixelCount, p);
    return;
  }
  if (sixteen) {
    if (simple) CorrectCmykPixels<uint16_t>(row->channel, row->pixelCount, row->step, p);
    else CorrectPixels<uint16_t>(row->channel, row->pixelCount, row->step, p);
  } else {
    if (simple) CorrectCmykPixels<uint8_t>(row->channel, row->pixelCount, row->step, p);
    else CorrectPixels<uint8_t>(row->channel, row->pixelCount, row->step, p);
  }
}

// The plans of the last 8-bit and 12-bit rows: the rows of a page share their
// options, and compiling a 12-bit plan costs as much as a short row. A plan is
// compiled again when the options or the job tables change.
static thread_local struct {
  InkRowPlan plan;
  // The options the plan was built from, compared as raw bytes.
  InkRowOptions options;
  unsigned version; // sTablesVersion the plan was built from
  // Zero when a thread starts, so its first row of each depth compiles a plan.
  int valid;
} sRowPlans[2]; // each thread its own: the band pool's workers correct rows too
static unsigned sTablesVersion = 1;

// Call it after the tables are written, so that the next row in each thread compiles its plan
// again. Plans hold copies of the linearisation and curve tables, so a change to those needs this
// call too.
void NoteJobTablesChanged() {
  sTablesVersion++;
}

// The result refers to this thread's cache, and the next call for the same depth may overwrite it.
// It should be used at once and not kept.
static const InkRowPlan &PlanForRow(const InkRowOptions &o, int twelveBit) {
  auto &cached = sRowPlans[twelveBit];
  if (!cached.valid || cached.version != sTablesVersion || memcmp(&cached.options, &o, sizeof o)) {
    BuildInkRowPlan(o, twelveBit, &cached.plan);
    cached.options = o;
    cached.version = sTablesVersion;
    cached.valid = 1;
  }
  return cached.plan;
}

// Corrects an 8-bit row in place; a row already widened to 16 bits is left as it is.
void CorrectInkRow(PlaneRow *row, int channels, int keepBlack, int invert, int lightOnly) {
  InkRowOptions o;
  ReadInkRowOptions(channels, keepBlack, invert, lightOnly, &o);
  CorrectInkRowWithPlan(row, PlanForRow(o, 0));
}

// Takes no keepBlack, since a 12-bit plan ignores it. On success the row holds 16-bit samples; 0
// means that it could not be widened.
int CorrectInkRow16(PlaneRow *row, int channels, int invert, int lightOnly) {
  InkRowOptions o;
  ReadInkRowOptions(channels, 0, invert, lightOnly, &o);
  return CorrectInkRow16WithPlan(row, channels, invert, PlanForRow(o, 1));
}
