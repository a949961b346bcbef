package android.util;

// A stand-in for compiling the game's Java against the JDK (scripts/check-android): only what
// the game calls, with the shapes it calls them by. Nothing here runs.
public final class Log {
    public static int e(String tag, String msg, Throwable tr) { throw new RuntimeException("stub"); }
}
