package com.zulan.game;

import android.app.AlarmManager;
import android.app.PendingIntent;
import android.content.Context;
import android.content.Intent;
import android.content.SharedPreferences;
import android.content.res.AssetManager;
import android.net.Uri;
import android.os.SystemClock;
import android.provider.Settings;

import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;

import org.libsdl.app.SDLActivity;

/**
 * The game's activity: SDL runs the native game (libmain.so); the static methods below are
 * what the platform layer's Android bridge (engine/platform/android/) calls through JNI.
 */
public class ZulanActivity extends SDLActivity {
    private static final int MAX_REMINDERS = 8;

    @Override
    protected String[] getLibraries() {
        return new String[] {"c++_shared", "SDL2", "main"};
    }

    @Override
    protected String[] getArguments() {
        // content/ and assets/ from the APK, unpacked once per version into the files folder,
        // where the game runs from (saved progress and the log live there too, through SDL's
        // preference path).
        unpackAssets();
        return new String[0];
    }

    private void unpackAssets() {
        SharedPreferences prefs = getSharedPreferences("zulan", MODE_PRIVATE);
        long version;
        try {
            version = getPackageManager().getPackageInfo(getPackageName(), 0).getLongVersionCode();
        } catch (Exception e) {
            version = -1;
        }
        if (prefs.getLong("unpacked", -2) == version) return;
        try {
            copyTree(getAssets(), "content", getFilesDir());
            copyTree(getAssets(), "assets", getFilesDir());
            prefs.edit().putLong("unpacked", version).apply();
        } catch (IOException e) {
            android.util.Log.e("zulan", "unpacking the game's files failed", e);
        }
    }

    private static void copyTree(AssetManager am, String path, File root) throws IOException {
        String[] children = am.list(path);
        if (children == null || children.length == 0) {
            File out = new File(root, path);
            out.getParentFile().mkdirs();
            try (InputStream in = am.open(path); OutputStream os = new FileOutputStream(out)) {
                byte[] buf = new byte[65536];
                for (int n; (n = in.read(buf)) > 0;) os.write(buf, 0, n);
            }
            return;
        }
        for (String c : children) copyTree(am, path + "/" + c, root);
    }

    private static Context context() {
        return SDLActivity.getContext();
    }

    /** The store-rating page (or any intent the game names); false if nothing takes it. */
    public static boolean startIntent(String action, String data, String pkg) {
        try {
            Intent i = new Intent(action, Uri.parse(data));
            if (!pkg.isEmpty()) i.setPackage(pkg);
            i.addFlags(Intent.FLAG_ACTIVITY_NEW_TASK);
            context().startActivity(i);
            return true;
        } catch (Exception e) {
            return false;
        }
    }

    /** A link in the browser. Only web links: the game opens no other kind. */
    public static boolean openLink(String url) {
        Uri u = Uri.parse(url);
        String scheme = u.getScheme();
        if (scheme == null || !(scheme.equals("https") || scheme.equals("http"))) return false;
        return startIntent(Intent.ACTION_VIEW, url, "");
    }

    public static void finishGame() {
        if (mSingleton != null) mSingleton.finish();
    }

    public static boolean scheduleNotification(int number, String title, String text, long delayMs) {
        Context c = context();
        AlarmManager am = (AlarmManager) c.getSystemService(Context.ALARM_SERVICE);
        if (am == null) return false;
        am.set(AlarmManager.ELAPSED_REALTIME_WAKEUP, SystemClock.elapsedRealtime() + delayMs,
                ReminderReceiver.pending(c, number, title, text));
        return true;
    }

    public static void cancelNotifications() {
        Context c = context();
        AlarmManager am = (AlarmManager) c.getSystemService(Context.ALARM_SERVICE);
        if (am == null) return;
        for (int n = 1; n <= MAX_REMINDERS; ++n) am.cancel(ReminderReceiver.pending(c, n, "", ""));
    }

    public static String deviceId() {
        String id = Settings.Secure.getString(context().getContentResolver(), Settings.Secure.ANDROID_ID);
        return id == null ? "" : id;
    }
}
