#pragma once

// A spectrogram's memory: the newest columns of levels, each one transform
// of a measurement model, in a ring that Prepare allocates and nothing
// afterwards grows. A level is kept in one byte, in steps of StepDb above
// FloorDb, so that ten minutes of columns at the finest resolution stay
// within tens of megabytes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vireon {

// The frequencies one row of every column holds, in Hz. Rows are adjacent
// and ascending.
struct TSpectrogramRow {
    double Low = 0.0;
    double High = 0.0;
};

class TSpectrogramHistory {
public:
    // What the ring holds at least, whatever the column rate.
    static constexpr double MinSeconds = 600.0;
    static constexpr double StepDb = 0.5;
    // Code 0 holds this level and everything below it, silence included.
    static constexpr double FloorDb = -127.0;

    // Forgets every column and allocates room for Seconds of them, one
    // every ColumnSeconds, of these rows.
    void Prepare(std::vector<TSpectrogramRow> Rows, double ColumnSeconds,
                 double Seconds = MinSeconds);
    // One column: RowCount() levels in dB (-infinity for silence). The oldest
    // column goes when the ring is full.
    void Append(const float* LevelsDb);
    // Forgets every column and keeps the memory.
    void Clear();

    const std::vector<TSpectrogramRow>& Rows() const { return FRows; }
    std::int32_t RowCount() const { return static_cast<std::int32_t>(FRows.size()); }
    double ColumnSeconds() const { return FColumnSeconds; }
    // Columns the ring has room for, and holds now.
    std::int64_t Capacity() const { return FCapacity; }
    std::int64_t Count() const;
    // Columns appended since Prepare or Clear, kept or not.
    std::int64_t Total() const { return FTotal; }
    // Column Age: 0 the newest, Count() - 1 the oldest kept; RowCount()
    // codes, the lowest row first.
    const std::uint8_t* Column(std::int64_t Age) const;
    static double CodeToDb(std::uint8_t Code);
    static std::uint8_t DbToCode(double Db);
    // The power between two frequencies in a kept column, summed over its
    // rows by overlap: what a band read at that moment.
    double PowerBetween(std::int64_t Age, double LowHz, double HighHz) const;
    // The ring and the rows.
    std::size_t MemoryBytes() const;

private:
    std::vector<TSpectrogramRow> FRows;
    std::vector<std::uint8_t> FCodes; // Capacity columns of RowCount codes
    double FColumnSeconds = 0.0;
    std::int64_t FCapacity = 0;
    std::int64_t FTotal = 0;
};

} // namespace vireon
