/*
 * Cuts a region out of the maximum-zoom image and saves it as a clip picture. The steps run in
 * order: check the image, parse the region text for the chosen shape, build the picture, save it
 * in the clip folder, and optionally open it. Each failure stops the run and returns its own
 * status. A warning box is shown only for a missing image or a region that cannot be read.
 */
#include "reader/clip/clip_cut.h"

#include "platform/win/message_box.h"
#include "reader/clip/clip_file.h"
#include "reader/clip/clip_picture.h"
#include "reader/panels/desktop_open.h"
#include "reader/texts/reader_texts.h"

namespace pagrin {
namespace {

void Tell(const char* text, QWidget* parent) {
  win::ShowMessage({kAppTitle, text, win::MessageButtons::kOk, win::MessageIcon::kWarning}, parent);
}

}  // namespace

ClipCutResult CutOutClip(const QImage& maxZoom, ClipShape shape, const ClipPanelTexts& texts,
                         const std::string& clipFolder, QColor background, QWidget* messageParent) {
  ClipCutResult result;
  if (maxZoom.isNull()) {
    Tell(kClipImageNotReady, messageParent);
    result.status = ClipCutStatus::kImageNotReady;
    return result;
  }
  const RegionReading reading = ReadClipRegion(texts.region, shape);
  if (reading.status != RegionStatus::kRead) {
    // An outline whose region text has too few fields fails without a warning; every other read
    // failure shows one.
    const bool silent =
        shape == ClipShape::kOutline && reading.status == RegionStatus::kTooFewFields;
    if (!silent) Tell(kClipBadRegion, messageParent);
    result.status = ClipCutStatus::kBadRegion;
    return result;
  }

  ClipPictureRequest request;
  request.shape = shape;
  request.region = reading.region;
  request.caption = texts.caption;
  // Options are plain substring flags; AUTOOUT anywhere in the text adds the caption band.
  request.captionBand = texts.options.find("AUTOOUT") != std::string::npos;
  request.background = background;
  const QImage picture = MakeClipPicture(maxZoom, request);
  // An empty cut returns kEmptyRegion without any message.
  if (picture.isNull()) {
    result.status = ClipCutStatus::kEmptyRegion;
    return result;
  }
  result.path = SaveClipPicture(picture, clipFolder, texts.file);
  // When saving fails, the result's status is left as it was when the result was constructed.
  if (result.path.empty()) return result;
  result.status = ClipCutStatus::kSaved;
  // The opened field is set only when the AUTOOPEN flag is present.
  if (texts.options.find("AUTOOPEN") != std::string::npos)
    result.opened = OpenLocalFile(result.path);
  return result;
}

}  // namespace pagrin
