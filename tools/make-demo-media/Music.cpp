/*
 * Synthesizes a 12-second chord progression as mono float samples at the given rate. ComposeChords
 * first renders a dry signal sample by sample: each chord adds detuned pad voices and a bass sine
 * under a crossfade envelope, plus decaying bell notes for the arpeggio. A second pass feeds the
 * dry signal in order through one Reverb, whose delay lines carry state from sample to sample. It
 * then mixes wet and dry, applies a global fade, and scales the result to a fixed peak.
 */
#include "tools/make-demo-media/Music.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace datagen {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// This uses equal temperament with MIDI note 69 at 440 Hz. For example, note 60 gives
// 440·2^(-9/12) ≈ 261.6 Hz.
double Frequency(int midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0); }

// A soft pad voice: fundamental, a quiet octave and a slightly detuned twin
// for a slow chorus shimmer.
double Pad(double frequency, double t) {
  // The result is not normalized. Its three partials can add up to 1.78, which is why the caller
  // scales it by 0.06.
  return std::sin(kTwoPi * frequency * t) + 0.6 * std::sin(kTwoPi * frequency * 1.003 * t + 1.0) +
         0.18 * std::sin(kTwoPi * frequency * 2 * t + 0.4);
}

// A bell-like pluck: two inharmonic partials with exponential decay.
double Bell(double frequency, double age) {
  // The bell is silent before its onset, so the caller can add bells that have not started yet
  // without checking.
  if (age < 0) return 0;
  // A linear 4 ms attack ramp avoids a click at the onset. After that, the fundamental decays with
  // a 0.55 s time constant and the 2.76× partial with a 0.18 s one.
  const double attack = std::min(1.0, age / 0.004);
  return attack * (std::sin(kTwoPi * frequency * age) * std::exp(-age / 0.55) +
                   0.25 * std::sin(kTwoPi * frequency * 2.76 * age) * std::exp(-age / 0.18));
}

// Schroeder reverb: four parallel feedback combs, two series all-passes.
class Reverb {
public:
  explicit Reverb(int sampleRate) {
    const double combTimes[] = {0.0297, 0.0371, 0.0411, 0.0437};
    // Delays are whole samples. At 44100 Hz, the first comb gets 0.0297·44100 → 1309 samples.
    for (double time : combTimes) combs_.push_back(Line(static_cast<std::size_t>(time * sampleRate)));
    allpasses_.push_back(Line(static_cast<std::size_t>(0.0050 * sampleRate)));
    allpasses_.push_back(Line(static_cast<std::size_t>(0.0017 * sampleRate)));
  }
  double Process(double in) {
    double sum = 0;
    for (Line& comb : combs_) {
      // Each line reads the sample written one buffer length ago before overwriting that slot, so
      // the buffer length is the delay.
      const double out = comb.buffer[comb.position];
      // A feedback of 0.82 makes each pass around a comb 18% quieter, which sets how long the tail
      // lasts.
      comb.buffer[comb.position] = in + 0.82 * out;
      comb.position = (comb.position + 1) % comb.buffer.size();
      sum += out;
    }
    double out = sum * 0.25;
    // The two all-passes run in series. Each one's output becomes the next one's input, with gain
    // 0.7 on both the stored and the output paths.
    for (Line& allpass : allpasses_) {
      const double delayed = allpass.buffer[allpass.position];
      const double stored = out + 0.7 * delayed;
      allpass.buffer[allpass.position] = stored;
      allpass.position = (allpass.position + 1) % allpass.buffer.size();
      out = delayed - 0.7 * stored;
    }
    return out;
  }

private:
  struct Line {
    // A minimum length of one keeps the modulo in Process from dividing by zero at very low sample
    // rates.
    explicit Line(std::size_t length) : buffer(std::max<std::size_t>(length, 1), 0.0) {}
    std::vector<double> buffer;
    std::size_t position = 0;
  };
  std::vector<Line> combs_;
  std::vector<Line> allpasses_;
};

}  // namespace

std::vector<float> ComposeChords(int sampleRate) {
  // Cmaj7 - Am7 - Fmaj7 - G6, 2.5 s each, then a last Cmaj9 ringing out.
  struct Chord {
    int bass;
    int notes[4];
  };
  const Chord chords[] = {{36, {60, 64, 67, 71}},
                          {45, {57, 60, 64, 67}},
                          {41, {53, 57, 60, 64}},
                          {43, {59, 62, 64, 67}},
                          {36, {60, 64, 67, 74}}};
  constexpr double kChordLength = 2.5;
  constexpr double kTotal = 12.0;
  constexpr double kBeat = kChordLength / 8;  // the arpeggio's eighth notes
  // The sample count is truncated, so 12 s at 44100 Hz gives 529200 samples.
  const std::size_t count = static_cast<std::size_t>(kTotal * sampleRate);

  std::vector<double> dry(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / sampleRate;
    double sample = 0;
    for (int c = 0; c < 5; ++c) {
      const double start = c * kChordLength;
      const double end = c == 4 ? kTotal : start + kChordLength;
      // Pads swell in over 0.5 s and overlap the next chord by 0.4 s.
      const double envelope = std::clamp((t - start) / 0.5, 0.0, 1.0) * std::clamp((end + 0.4 - t) / 0.8, 0.0, 1.0);
      // Skipping also cuts off that chord's bells once t passes end + 0.4. The last arpeggio note,
      // which starts 2.1875 s into the chord, rings for only about 0.71 s.
      if (envelope <= 0) continue;
      double pad = 0;
      for (int note : chords[c].notes) pad += Pad(Frequency(note), t);
      sample += envelope * (0.06 * pad + 0.14 * std::sin(kTwoPi * Frequency(chords[c].bass) * t));
      // Arpeggio over the chord, an octave up: 1 2 3 4 3 2 3 4.
      if (c < 4) {
        const int pattern[] = {0, 1, 2, 3, 2, 1, 2, 3};
        for (int step = 0; step < 8; ++step) {
          // kBeat is 0.3125 s, so the eight steps fill the chord's 2.5 s exactly.
          const double noteStart = start + step * kBeat;
          sample += 0.07 * Bell(Frequency(chords[c].notes[pattern[step]] + 12), t - noteStart);
        }
      } else {
        // The last chord sounds a single bell on its top note an octave up, starting at 10 s.
        sample += 0.09 * Bell(Frequency(chords[c].notes[3] + 12), t - start);
      }
    }
    dry[i] = sample;
  }

  Reverb reverb(sampleRate);
  std::vector<float> out(count);
  double peak = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / sampleRate;
    // The output fades in over 0.3 s and out over the final 2 s, so it reaches zero exactly at
    // kTotal.
    const double fade = std::clamp(t / 0.3, 0.0, 1.0) * std::clamp((kTotal - t) / 2.0, 0.0, 1.0);
    // Reverb.Process must see every sample once and in order, because its delay lines hold the
    // state between calls.
    const double wet = dry[i] * 0.75 + reverb.Process(dry[i]) * 0.45;
    out[i] = static_cast<float>(wet * fade);
    // The peak is taken from the same faded values that are stored, so after scaling the loudest
    // sample has magnitude exactly 0.7.
    peak = std::max(peak, std::fabs(wet * fade));
  }
  for (float& s : out) s = static_cast<float>(s * 0.7 / peak);  // peak at about -3 dBFS
  return out;
}

}  // namespace datagen
