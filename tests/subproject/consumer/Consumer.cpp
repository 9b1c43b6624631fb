/*
 * Exits with 0 when a CStringArray holds the one string added to it.
 */
#include "platform/CArray.h"

int main()
{
    CStringArray texts;
    texts.Add(u"built");
    return texts.GetSize() == 1 ? 0 : 1;
}
