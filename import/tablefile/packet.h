#pragma once
// The two forms of a data packet behind TableFile: each checks its input when built and then
// answers for a stored row (change-log versions included) and field.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/value.h"
#include "import/tablefile/table_file.h"

namespace halvoris::tablefile::detail {

enum class SlotState : std::uint8_t { Present, Null, NotChanged };

class Packet {
 public:
  virtual ~Packet() = default;

  virtual std::size_t rowCount() const = 0;
  virtual std::uint8_t status(std::size_t row) const = 0;
  virtual SlotState state(std::size_t row, int field) const = 0;
  // Only for a Present slot. Throws TableFileError when the stored value makes no sense.
  virtual Value decode(std::size_t row, int field) const = 0;

  std::vector<Field> fields;
  // (record, previous record, action) as stored; records count from 1.
  std::vector<std::array<std::uint32_t, 3>> changeLog;
};

std::unique_ptr<Packet> readBinaryPacket(std::string bytes);
std::unique_ptr<Packet> readXmlPacket(std::string bytes);

// "field \"NAME\"" with the name shown in UTF-8, for messages.
std::string fieldLabel(const Field& field);

// Date checks shared by both forms.
bool validYmd(int year, int month, int day);

}  // namespace halvoris::tablefile::detail
