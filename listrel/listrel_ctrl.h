// The Listrel control: hands the listed files to a PackWriter and answers the run's log.
// It has no events, no properties of its own and draws nothing; all work happens inside the
// calling method, on the host's thread.
#pragma once

#include <memory>

#include "listrel/listrel_interface.h"
#include "listrel/pack_writer.h"
#include "platform/com/com.h"

namespace listrel {

class CListrelCtrl : public com::Unknown, public _DListrel {
 public:
  void* QueryInterface(std::string_view iid) override;

  std::int32_t InitOCX(const std::string& Par1, const std::string& Par2, const std::string& Par3,
                       const std::string& Par4) override;
  std::int32_t SetDoInfo(const std::string& strDoFileName, float fZoomBn, const std::string& Par1,
                         const std::string& Par2) override;
  std::string StratDoFile(const std::string& Par1, const std::string& Par2,
                          std::int32_t* bRetuYN) override;
  std::int32_t AddSingFileName(const std::string& strFileName, const std::string& Par1,
                               const std::string& Par2) override;

 private:
  // The run in progress, from InitOCX to the end of StratDoFile.
  std::unique_ptr<PackWriter> worker_;
};

}  // namespace listrel
