#pragma once

#include "analysis/MeasurementModel.h"
#include "analysis/SpectrogramHistory.h"
#include "display/SettingsValues.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace vireon {

// The Spectrogram page: a view of a measurement model it does not own. It
// keeps the live history itself (one column per full-rate transform of the
// model) and shows it, or a history it is given (a sound file's), with time
// running right to left, frequency on a log, linear or band axis, a colour
// bar, zoom and scrolling, and a readout of the point under the mouse.
// It repaints only while it is on screen.
class TSpectrogramView : public QWidget {
    Q_OBJECT

public:
    enum class TFrequencyAxis { Log, Linear, Bands };
    enum class TColours { Perceptual, Strip };

    explicit TSpectrogramView(TMeasurementModel& Live, QWidget* Parent = nullptr);
    ~TSpectrogramView() override;

    // Everything the live model measured in the last ten minutes at least.
    const TSpectrogramHistory& LiveHistory() const;
    // Shows History (not owned; it must outlive the showing) under Title
    // instead of the live one; nullptr shows the live one again.
    void ShowHistory(const TSpectrogramHistory* History, const QString& Title);
    // Held while frozen; the live history goes on filling.
    void SetFrozen(bool Frozen);
    // The part on screen, with its axes, as Save Picture writes it.
    QImage VisiblePicture();

    // Told the column under the mouse of the history shown, by age; -1
    // when the mouse leaves the picture.
    std::function<void(const TSpectrogramHistory&, std::int64_t Age)> OnCursorColumn;

    // The page's choices, under names that begin "Spectrogram"; a value
    // missing or out of range loads as the default.
    void LoadState(const TSettingsValues& Values);
    void SaveState(TSettingsValues& Values) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace vireon
