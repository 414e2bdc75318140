/*
 * Decodes a font's MATH table, and the script forms in its GSUB table, into maps keyed by glyph
 * number, so that later queries are plain lookups. All bytes go through Reader, whose failure flag
 * stays set; loops test it to stop early, and the end of each parse decides by it whether the data
 * counts. The constructor settles ok(), while ReadScriptForms is a separate step that leaves ok()
 * alone. Offsets in these tables are relative to the structure that holds them, so each helper
 * adds them to its own base.
 */
#include "MathTable.h"

namespace formula {

namespace {

// Big-endian reads that fail, rather than read past the end, on a malformed table.
class Reader {
 public:
  // Keeps a reference, so the bytes must outlive the reader.
  explicit Reader(const QByteArray& data) : data_(data) {}

  bool good() const { return good_; }
  // A read out of range gives 0 and clears good_ for the reader's lifetime, so callers may check
  // once after several reads.
  quint16 U16(qsizetype at) {
    if (at < 0 || at + 2 > data_.size()) {
      good_ = false;
      return 0;
    }
    const auto* p = reinterpret_cast<const uchar*>(data_.constData()) + at;
    return static_cast<quint16>((p[0] << 8) | p[1]);
  }
  qint16 S16(qsizetype at) { return static_cast<qint16>(U16(at)); }
  quint32 U32(qsizetype at) { return (static_cast<quint32>(U16(at)) << 16) | U16(at + 2); }

  // The glyphs a coverage table lists, in coverage order.
  std::vector<quint32> Coverage(qsizetype at) {
    std::vector<quint32> glyphs;
    const quint16 format = U16(at);
    const quint16 count = U16(at + 2);
    if (format == 1) {
      for (quint16 i = 0; i < count && good_; ++i) {
        glyphs.push_back(U16(at + 4 + 2 * i));
      }
    } else if (format == 2) {
      for (quint16 i = 0; i < count && good_; ++i) {
        // A range holds first glyph, last glyph and the coverage index of the first. With 10, 12
        // and 5, the list grows to 8 entries and places 5 to 7 receive glyphs 10 to 12.
        const qsizetype range = at + 4 + 6 * i;
        const quint16 start = U16(range);
        const quint16 end = U16(range + 2);
        const quint16 index = U16(range + 4);
        if (glyphs.size() < static_cast<std::size_t>(index) + (end - start + 1)) {
          glyphs.resize(static_cast<std::size_t>(index) + (end - start + 1));
        }
        // The counter is wider than the 16-bit glyph numbers, so a range ending at 65535 still
        // terminates.
        for (quint32 g = start; g <= end; ++g) {
          glyphs[index + (g - start)] = g;
        }
      }
    } else {
      good_ = false;
    }
    return glyphs;
  }

 private:
  const QByteArray& data_;
  bool good_ = true;
};

// A table of MathValueRecords (value and device offset) keyed by a coverage table.
void ReadValues(Reader& r, qsizetype at, std::unordered_map<quint32, int>& out) {
  // Offset 0 marks an absent table, which is not an error.
  if (at == 0) {
    return;
  }
  const std::vector<quint32> glyphs = r.Coverage(at + r.U16(at));
  const quint16 count = r.U16(at + 2);
  // The index in coverage order is also the record's index, so the shorter of the two lists sets
  // the limit.
  for (quint16 i = 0; i < count && i < glyphs.size() && r.good(); ++i) {
    // Records are 4 bytes apart; the device offset in the second half is passed over.
    out[glyphs[i]] = r.S16(at + 4 + 4 * i);
  }
}

void ReadConstructions(Reader& r, qsizetype variants, qsizetype coverage, quint16 count,
                       qsizetype offsets, std::unordered_map<quint32, GlyphConstruction>& out) {
  if (coverage == variants) {
    return;  // no coverage: none in this direction
  }
  const std::vector<quint32> glyphs = r.Coverage(coverage);
  for (quint16 i = 0; i < count && i < glyphs.size() && r.good(); ++i) {
    // Entry i of the offset array belongs to glyph i of the coverage and counts from the start of
    // the variants table.
    const qsizetype at = variants + r.U16(offsets + 2 * i);
    GlyphConstruction construction;
    const quint16 assembly = r.U16(at);
    const quint16 variantCount = r.U16(at + 2);
    for (quint16 v = 0; v < variantCount && r.good(); ++v) {
      construction.variants.push_back({r.U16(at + 4 + 4 * v), r.U16(at + 6 + 4 * v)});
    }
    if (assembly != 0) {
      const qsizetype a = at + assembly;
      // The assembly opens with a 4-byte italic correction, skipped here; the part count follows
      // at 4 and the 10-byte parts at 6.
      const quint16 partCount = r.U16(a + 4);
      for (quint16 p = 0; p < partCount && r.good(); ++p) {
        const qsizetype part = a + 6 + 10 * p;
        construction.parts.push_back({r.U16(part), r.U16(part + 2), r.U16(part + 4),
                                      r.U16(part + 6), (r.U16(part + 8) & 1) != 0});
      }
    }
    out[glyphs[i]] = std::move(construction);
  }
}

}  // namespace

MathTable::MathTable(const QByteArray& table) {
  Reader r(table);
  // The header needs 10 bytes: a version of 4 and three offsets of 2. Only major version 1 is
  // read.
  if (table.size() < 10 || r.U16(0) != 1) {
    return;
  }
  const qsizetype constants = r.U16(4);
  const qsizetype glyphInfo = r.U16(6);
  const qsizetype variants = r.U16(8);

  // Two percentages and two heights, then MathValueRecords, then one more percentage.
  constexpr std::size_t kRecords = static_cast<std::size_t>(MathConstant::Count) - 5;
  for (std::size_t i = 0; i < 4; ++i) {
    constants_[i] = i < 2 ? r.S16(constants + 2 * static_cast<qsizetype>(i))
                          : r.U16(constants + 2 * static_cast<qsizetype>(i));
  }
  // The enum's order must match the table's, since the index gives the offset: AxisHeight, index
  // 5, is record 1, at constants + 12.
  for (std::size_t i = 0; i < kRecords; ++i) {
    constants_[4 + i] = r.S16(constants + 8 + 4 * static_cast<qsizetype>(i));
  }
  constants_[static_cast<std::size_t>(MathConstant::RadicalDegreeBottomRaisePercent)] =
      r.S16(constants + 8 + 4 * static_cast<qsizetype>(kRecords));

  if (glyphInfo != 0) {
    const quint16 italics = r.U16(glyphInfo);
    const quint16 accents = r.U16(glyphInfo + 2);
    ReadValues(r, italics ? glyphInfo + italics : 0, italics_);
    ReadValues(r, accents ? glyphInfo + accents : 0, accents_);
  }
  if (variants != 0) {
    minConnectorOverlap_ = r.U16(variants);
    const qsizetype vertical = variants + r.U16(variants + 2);
    const qsizetype horizontal = variants + r.U16(variants + 4);
    const quint16 verticalCount = r.U16(variants + 6);
    const quint16 horizontalCount = r.U16(variants + 8);
    // Both offset arrays follow the 10-byte header, vertical first: with 3 vertical entries the
    // horizontal ones begin at variants + 16.
    ReadConstructions(r, variants, vertical, verticalCount, variants + 10, vertical_);
    ReadConstructions(r, variants, horizontal, horizontalCount,
                      variants + 10 + 2 * static_cast<qsizetype>(verticalCount), horizontal_);
  }
  // Set last, so one failed read anywhere above leaves the whole table not ok, even though some
  // maps may already hold entries.
  ok_ = r.good();
}

int MathTable::ItalicCorrection(quint32 glyph) const {
  const auto found = italics_.find(glyph);
  return found == italics_.end() ? 0 : found->second;
}

// Leaves x untouched when there is no entry; the separate result is needed because 0 is a valid
// position.
bool MathTable::TopAccentAttachment(quint32 glyph, int& x) const {
  const auto found = accents_.find(glyph);
  if (found == accents_.end()) {
    return false;
  }
  x = found->second;
  return true;
}

// The pointer leads into this table's own map, so it must not be used after the table is gone.
const GlyphConstruction* MathTable::Vertical(quint32 glyph) const {
  const auto found = vertical_.find(glyph);
  return found == vertical_.end() ? nullptr : &found->second;
}

const GlyphConstruction* MathTable::Horizontal(quint32 glyph) const {
  const auto found = horizontal_.find(glyph);
  return found == horizontal_.end() ? nullptr : &found->second;
}

// Walks the feature list directly, without choosing a script or language, and follows each "ssty"
// feature through its lookups to their subtables.
void MathTable::ReadScriptForms(const QByteArray& gsub) {
  Reader r(gsub);
  if (gsub.size() < 10) {
    return;
  }
  const qsizetype features = r.U16(6);
  const qsizetype lookups = r.U16(8);
  const quint16 featureCount = r.U16(features);
  for (quint16 f = 0; f < featureCount && r.good(); ++f) {
    const qsizetype record = features + 2 + 6 * f;
    if (r.U32(record) != 0x73737479) {  // "ssty"
      continue;
    }
    const qsizetype feature = features + r.U16(record + 4);
    const quint16 lookupCount = r.U16(feature + 2);
    for (quint16 l = 0; l < lookupCount && r.good(); ++l) {
      const qsizetype lookup = lookups + r.U16(lookups + 2 + 2 * r.U16(feature + 4 + 2 * l));
      quint16 type = r.U16(lookup);
      const quint16 subtables = r.U16(lookup + 4);
      for (quint16 t = 0; t < subtables && r.good(); ++t) {
        qsizetype table = lookup + r.U16(lookup + 6 + 2 * t);
        if (type == 7) {  // an extension: the real subtable further on
          type = r.U16(table + 2);
          table += static_cast<qsizetype>(r.U32(table + 4));
        }
        const std::vector<quint32> glyphs = r.Coverage(table + r.U16(table + 2));
        if (type == 1) {  // one form for every level
          const quint16 format = r.U16(table);
          for (std::size_t i = 0; i < glyphs.size() && r.good(); ++i) {
            // Format 1 adds a delta modulo 65536, hence the cast: glyph 500 with delta 65530 gives
            // 494. Format 2 lists a substitute for each covered glyph.
            const quint32 form = format == 1 ? static_cast<quint16>(glyphs[i] + r.U16(table + 4))
                                             : r.U16(table + 6 + 2 * static_cast<qsizetype>(i));
            // The first form found for a glyph stays; later lookups do not replace it.
            scriptForms_.try_emplace(glyphs[i], std::vector<quint32>{form});
          }
        } else if (type == 3) {  // alternates: one for each level
          const quint16 sets = r.U16(table + 4);
          for (quint16 i = 0; i < sets && i < glyphs.size() && r.good(); ++i) {
            const qsizetype set = table + r.U16(table + 6 + 2 * i);
            std::vector<quint32> forms;
            for (quint16 k = 0; k < r.U16(set) && r.good(); ++k) {
              forms.push_back(r.U16(set + 2 + 2 * k));
            }
            scriptForms_.try_emplace(glyphs[i], std::move(forms));
          }
        }
      }
    }
  }
  // A malformed table yields no script forms at all rather than a partial set, and ScriptForm then
  // returns each glyph unchanged.
  if (!r.good()) {
    scriptForms_.clear();
  }
}

quint32 MathTable::ScriptForm(quint32 glyph, int level) const {
  const auto found = scriptForms_.find(glyph);
  if (level < 1 || found == scriptForms_.end() || found->second.empty()) {
    return glyph;
  }
  const std::vector<quint32>& forms = found->second;
  // A level beyond the list takes the last form: with one form, level 2 gives min(1, 2) - 1 = 0,
  // the same form as level 1.
  return forms[std::min(forms.size(), static_cast<std::size_t>(level)) - 1];
}

}  // namespace formula
