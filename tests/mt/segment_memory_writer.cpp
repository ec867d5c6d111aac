// Stores COUNT segments "NAME segment I" -> upper case into a segment memory,
// one small batch at a time, as a second process of the program would.
//   segment_memory_writer FILE NAME COUNT
#include <mt/SegmentMemory.h>

#include <QByteArray>
#include <QString>

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    lingwin::mt::CSegmentMemory memory(QString::fromLocal8Bit(argv[1]));
    const lingwin::mt::CMemoryScope scope{"writers", "g1"};
    const int count = QByteArray(argv[3]).toInt();
    for (int i = 0; i < count; i += 3) {
        QList<QPair<QByteArray, QByteArray>> batch;
        for (int j = i; j < count && j < i + 3; ++j) {
            const QByteArray key = QByteArray(argv[2]) + " segment " + QByteArray::number(j);
            batch.append({key, key.toUpper()});
        }
        memory.Store(scope, batch);
        // Reads between the writes, as a translation does.
        if (!memory.Lookup(scope, {batch.front().first})[0])
            return 1;
    }
    return 0;
}
