<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>AdaptiveAppDialog</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>AppRouter</name>
    <message>
        <source>No route for location: %1</source>
        <translation>找不到此位置对应的页面：%1</translation>
    </message>
    <message>
        <source>Too many redirects: %1</source>
        <translation>重定向次数过多：%1</translation>
    </message>
</context>
<context>
    <name>CommandBase</name>
    <message>
        <source>Something went wrong. Please try again.</source>
        <translation>出错了，请重试。</translation>
    </message>
</context>
<context>
    <name>ImageCropperDialog</name>
    <message>
        <source>Free</source>
        <translation>自由</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>原始比例</translation>
    </message>
    <message>
        <source>Square</source>
        <translation>正方形</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>裁剪</translation>
    </message>
</context>
<context>
    <name>InterviewAudioSource</name>
    <message>
        <source>Local audio capture is not available on this platform yet.</source>
        <translation>当前平台暂未接入本机音频采集。</translation>
    </message>
</context>
<context>
    <name>InterviewSessionCoordinator</name>
    <message>
        <source>The phone audio connection was lost. Please start the interview again.</source>
        <translation>手机音频连接已断开，请重新开始面试。</translation>
    </message>
    <message>
        <source>Failed to start the microphone. Check the microphone permission and try again.</source>
        <translation>麦克风启动失败，请检查麦克风权限后重试。</translation>
    </message>
    <message>
        <source>Microphone capture was interrupted. Please start the interview again.</source>
        <translation>麦克风采集已中断，请重新开始面试。</translation>
    </message>
    <message>
        <source>Microphone capture restored</source>
        <translation>麦克风采集已恢复</translation>
    </message>
    <message>
        <source>Microphone capture interrupted, recovering automatically...</source>
        <translation>麦克风采集中断，正在自动恢复…</translation>
    </message>
    <message>
        <source>Capture interrupted for a moment, checking the audio...</source>
        <translation>采集暂时中断，正在检查音频状态…</translation>
    </message>
</context>
<context>
    <name>MacDesktopAudioSource</name>
    <message>
        <source>Allow screen and system audio recording in System Settings, then restart the app and try again.</source>
        <translation>请在系统设置里允许屏幕与系统音频权限，重启 App 后再试。</translation>
    </message>
    <message>
        <source>Please allow microphone access first.</source>
        <translation>请先允许麦克风权限。</translation>
    </message>
    <message>
        <source>No microphone found. Connect a microphone and try again.</source>
        <translation>未检测到麦克风设备，请连接麦克风后重试。</translation>
    </message>
</context>
<context>
    <name>MainApp</name>
    <message>
        <source>Your session has expired. Please sign in again.</source>
        <translation>登录已过期，请重新登录</translation>
    </message>
</context>
<context>
    <name>PlaceholderScreen</name>
    <message>
        <source>This page is not available in this version yet.</source>
        <translation>此页面在当前版本中尚未开放。</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>登录</translation>
    </message>
</context>
</TS>
