// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/FailureReason.h"

#include <cerrno>
#include <cstring>

namespace veldran::reason {

std::string forError(int error) {
    switch (error) {
        case ENOENT:
            return "ファイルが見つかりません";
        case EACCES:
        case EPERM:
            return "アクセスが拒否されました";
        case ENOSPC:
            return "ディスクの空き容量が足りません";
        case EDQUOT:
            return "ディスクの使用量の上限（クォータ）を超えました";
        case EFBIG:
            return kTooLarge;
        case EROFS:
            return "読み取り専用のファイルシステムです";
        case EISDIR:
        case ENXIO:  // a socket, or a device node without a driver
        case ENODEV:
            return kNotRegular;
        case ENOTDIR:
            return "パスの途中にフォルダーでないものがあります";
        case ENAMETOOLONG:
            return kNameTooLong;
        case ELOOP:
            return "シンボリックリンクの参照が多すぎます";
        case EIO:
            return "入出力エラーが発生しました";
        case ETXTBSY:
        case EBUSY:
            return "ファイルが使用中です";
        case EMFILE:
        case ENFILE:
            return "開いているファイルが多すぎます";
        case ENOMEM:
            return kNoMemory;
        default:
            break;
    }
    if (error == 0) return "詳しい原因は分かりません";
    const char* name = ::strerrorname_np(error);
    return std::string("エラーが発生しました（") +
           (name != nullptr ? name : "errno " + std::to_string(error)) + "）";
}

}  // namespace veldran::reason
